#pragma once

#include "exchange/Mail.h"

class QWidget;

namespace exchange {

// Sends the letter off the window's thread while a progress window over
// owner follows the bytes sent; its "Прервать" stops the sending. Throws
// MailError with the reason (a cancel too).
void SendLetterShowingProgress(QWidget *owner, const MailAccount &account, const QStringList &recipients,
                               const QByteArray &letter);

} // namespace exchange

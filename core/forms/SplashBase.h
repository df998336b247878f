#pragma once

#include "core/forms/MyForm.h"

class QLabel;
class QPropertyAnimation;

// The splash window shown while the program starts: a picture of 500 x 353
// pixels (the built-in one or the current splash banner) with the program's
// version at the top right and the installation's code name at the bottom.
class TFrmSplashBase : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmSplashBase(QWidget *parent = nullptr);

    // Centres the window on the screen, shows it and fades it in over a second.
    void ShowAnimated();
    // The version and the code name, placed against the picture's edges;
    // set after the window is shown, so that the translation of its texts
    // does not replace them.
    void SetTexts(const QString &version, const QString &codeName);
    // Replaces the picture; false (the picture kept) when the file cannot be read.
    bool LoadPicture(const QString &fileName);

    QLabel *Image1;
    QLabel *lblVer;
    QLabel *LBLCodeName;

private:
    void PlaceLabels();
    QPropertyAnimation *m_fade;
};

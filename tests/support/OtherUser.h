#pragma once

#include <QStringList>

#include <sys/types.h>

// Root writes any file, so a test that needs a file which may not be written
// runs, while this lives, as a user who is not root: an id nobody on the
// machine has, to whom the paths given are handed first. The ids come back
// when it ends. A test run by another user stays as it is. The switch holds
// for every thread of the process.
class OtherUser
{
public:
    explicit OtherUser(const QStringList &owned);
    ~OtherUser();
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    // False when the ids could not be switched (the test should be skipped).
    bool ok() const { return m_ok; }

private:
    bool m_switched = false;
    bool m_ok = true;
};

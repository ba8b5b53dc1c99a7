#pragma once

#include <QString>
#include <QVariant>

// What the load-record rules read of the fixed-discipline window and of the session. The window
// and the main window implement it; a key is a null variant while its selector is empty.
class FixedSelection
{
public:
    virtual ~FixedSelection() = default;

    virtual QVariant yearKey() const = 0;
    virtual QVariant departmentKey() const = 0;
    virtual QVariant groupKey() const = 0;
};

class SessionInfo
{
public:
    virtual ~SessionInfo() = default;

    // The login exactly as typed at sign-in.
    virtual QString olmUser() const = 0;
};

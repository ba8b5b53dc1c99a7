#pragma once

#include <QVariant>

class LookupBox;

// The user picks the row of this key from a drop-down, with the mouse or the keys: the veto
// hook runs first, then the change rule. Fails the test when the list offers no such key.
void userPicks(LookupBox *selector, const QVariant &key);

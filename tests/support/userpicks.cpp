/*
 * Picks as a user would, by emitting the combo box's activated signal for the key's row, which
 * setting the index from code would not emit.
 */
#include "userpicks.h"

#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"

#include <QComboBox>

#include <gtest/gtest.h>

void userPicks(LookupBox *selector, const QVariant &key)
{
    const int row = selector->listModel()->rowForKey(key);
    // On a failed ASSERT the function returns, so no signal is emitted for a key the list does not
    // offer.
    ASSERT_GE(row, 0) << selector->caption().toStdString() << " offers no "
                      << key.toString().toStdString();
    emit selector->comboBox()->activated(row);
}

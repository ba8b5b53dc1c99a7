/*
 * Reports visible controls that a screen reader could not name. walk descends from the window's
 * accessibility interface, and speaks picks the roles that must have a name. A node with such a
 * role is recorded when its name is blank after trimming and no label relation points at it.
 * Invisible subtrees, table cells and headers are skipped, and depth is capped at 40.
 */
#include "accessibilitywalk.h"

#include <QAccessible>
#include <QWidget>

namespace {

// Roles a user interacts with or reads. Any other role is treated as a container that needs no
// name, but it is still descended into.
bool speaks(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

void walk(QAccessibleInterface *node, QStringList &silent, int depth)
{
    // The depth cap stops the walk on an overly deep or looping tree. An invisible node hides its
    // whole subtree.
    if (!node || depth > 40 || node->state().invisible)
        return;
    const QAccessible::Role role = node->role();
    // Cells and headers are skipped along with their children.
    if (role == QAccessible::Cell || role == QAccessible::ColumnHeader ||
        role == QAccessible::RowHeader)
        return;
    // A label that shows nothing says nothing, and is no control.
    const bool blankText =
        role == QAccessible::StaticText && node->text(QAccessible::Name).isEmpty();
    // A whitespace-only name counts as silent. A label pointing at the node counts as naming it.
    if (speaks(role) && !blankText && node->text(QAccessible::Name).trimmed().isEmpty() &&
        node->relations(QAccessible::Label).isEmpty()) {
        QObject *object = node->object();
        silent << QStringLiteral("%1 '%2' (%3)")
                      .arg(int(role))
                      .arg(node->text(QAccessible::Value),
                           object ? object->objectName() + QLatin1Char(' ') +
                                        QString::fromLatin1(object->metaObject()->className())
                                  : QString());
    }
    // Children are walked even under a reported node.
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), silent, depth + 1);
}

} // namespace

QStringList silentControls(QWidget *window)
{
    QStringList silent;
    walk(QAccessible::queryAccessibleInterface(window), silent, 0);
    return silent;
}

/*
 * Edits the assignments list passed in by reference in a grid of one column; the dialog owns no
 * data, and every button acts on that same ResultSet. Each button action runs through
 * connectGuarded. done posts any pending edit and reopens the list before the dialog may close,
 * and keeps the dialog open when that fails while the row is still being edited.
 */
#include "assignmentsdialog.h"

#include "db/resultset.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/messageservice.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

AssignmentsDialog::AssignmentsDialog(ResultSet &assignments, QWidget *parent)
    : QDialog(parent), mAssignments(assignments)
{
    setObjectName(QStringLiteral("assignmentsDialog"));
    setWindowTitle(QStringLiteral("Назначение"));

    // Builds one navigator button with a standard icon, the caption also used as accessible name
    // and tooltip, and its slot given as a member pointer; auto-default is off so that Enter
    // pressed in the grid does not fire a button.
    const auto makeButton = [this](const QString &caption, QStyle::StandardPixmap picture,
                                   void (AssignmentsDialog::*action)()) {
        auto *button = new QPushButton(style()->standardIcon(picture), caption, this);
        button->setAccessibleName(caption);
        button->setToolTip(caption);
        button->setAutoDefault(false);
        connectGuarded(button, this, [this, action] { (this->*action)(); });
        return button;
    };
    insertButton = makeButton(QStringLiteral("Добавить"), QStyle::SP_FileDialogNewFolder,
                              &AssignmentsDialog::insertAssignment);
    deleteButton = makeButton(QStringLiteral("Удалить"), QStyle::SP_TrashIcon,
                              &AssignmentsDialog::deleteAssignment);
    postButton = makeButton(QStringLiteral("Сохранить"), QStyle::SP_DialogApplyButton,
                            &AssignmentsDialog::postAssignment);

    assignmentGrid = new DataGrid(this);
    assignmentGrid->setCaption(QStringLiteral("Назначения"));
    assignmentGrid->setResultSet(&mAssignments);
    assignmentGrid->addColumn(QStringLiteral("ZELK_naznachenie"), QStringLiteral("Название"));
    assignmentGrid->setRecordNumbers(true);
    assignmentGrid->setFitColumns(true);

    auto *navigator = new QHBoxLayout;
    for (QPushButton *button : {insertButton, deleteButton, postButton})
        navigator->addWidget(button);
    navigator->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(assignmentGrid, 1);

    setTabOrder(insertButton, deleteButton);
    setTabOrder(deleteButton, postButton);
    setTabOrder(postButton, assignmentGrid);

    resize(560, 420);
    // Centred on the desktop, not on the window that opened it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

AssignmentsDialog::~AssignmentsDialog()
{
    // The grid is deleted here, before QDialog's own deletion of its children.
    delete assignmentGrid;
}

void AssignmentsDialog::insertAssignment()
{
    // Does nothing while the list is not open; otherwise a new row is inserted and the grid takes
    // focus so the name can be typed at once.
    if (!mAssignments.isActive())
        return;
    mAssignments.insert();
    assignmentGrid->setFocus(Qt::OtherFocusReason);
}

void AssignmentsDialog::deleteAssignment()
{
    // A closed or empty list has nothing to delete; Cancel in the question leaves the row in
    // place.
    if (!mAssignments.isActive() || mAssignments.isEmpty())
        return;
    if (!MessageService::instance().askOkCancel(this, QStringLiteral("Удаление"),
                                                QStringLiteral("Удалить запись?")))
        return;
    mAssignments.remove();
}

void AssignmentsDialog::postAssignment()
{
    if (mAssignments.isActive())
        mAssignments.post();
}

void AssignmentsDialog::done(int result)
{
    // An assignment still being typed is posted rather than lost with the reopening; when the
    // server refuses it the dialog stays open.
    const bool closed = guarded(this, [this] {
        mAssignments.postIfModified();
        mAssignments.close();
        mAssignments.open();
    });
    // guarded reports a failure when the block threw; the dialog stays open only if the record is
    // still being edited, so a failure in close or open alone still lets it close.
    if (!closed && mAssignments.isEditing())
        return;
    QDialog::done(result);
}

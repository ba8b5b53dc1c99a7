#pragma once

#include <QDialog>

class DataGrid;
class QKeyEvent;
class QPushButton;
class ResultSet;

// The assignment dialog (Form24), titled "Назначение": the list of assignments that additional
// load is given for, edited in place. It works on the list it is handed (the additional-load
// window's) and reopens it when it closes, so that the caller's drop-down shows the current
// assignments in alphabetical order.
class AssignmentsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AssignmentsDialog(ResultSet &assignments, QWidget *parent = nullptr);
    ~AssignmentsDialog() override;

    // The navigator.
    QPushButton *insertButton = nullptr; // "Добавить"
    QPushButton *deleteButton = nullptr; // "Удалить"
    QPushButton *postButton = nullptr;   // "Сохранить"
    DataGrid *assignmentGrid = nullptr;  // one column, "Название"

    void insertAssignment();
    // Asks first, as the navigator does.
    void deleteAssignment();
    void postAssignment();

protected:
    void done(int result) override;

private:
    ResultSet &mAssignments;
};

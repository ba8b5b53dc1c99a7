#pragma once

#include "data/session.h"

#include "db/resultset.h"
#include "work/windowlife.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QPushButton;
class QSplitter;
class DataModule;
class FixedLoadWindow;
class ElectiveLoadWindow;
class ElectiveDataModule;
class TeacherNormWindow;

// The main window (Form4): the frame that hosts the two load windows and opens every other
// window, and the holder of the session that all windows read. It only routes; each window keeps
// its own rules.
class MainWindow : public WindowLife<QMainWindow>
{
    Q_OBJECT
public:
    // Runs sign-in for the window being created; true when the user signed in. The default
    // shows the sign-in dialog modally.
    using SignIn = std::function<bool(MainWindow &)>;

    // Creates the shared data module, then signs in; the elective data module follows a
    // successful sign-in.
    explicit MainWindow(SignIn signIn = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool isSignedIn() const { return mSignedIn; }
    // The data modules the main window owns and hands to every window it opens. The elective
    // one exists only once the user has signed in.
    DataModule &dataModule() const { return *mDataModule; }
    ElectiveDataModule *electiveData() const { return mElectiveData.get(); }
    // The session every window is handed; sign-in fills in the user, the first show the rest.
    Session &session() { return mSession; }

    // Loads the session and opens the shared lists; runs on the first show.
    void onShow() override;
    // Each open work window may refuse (the load windows do when a pending edit cannot be
    // posted); the program closes only when none does.
    bool mayClose() override;
    // Opens the fixed-discipline load window, or brings the open one forward.
    void openFixedLoadWindow();
    // The teaching staff and additional-load windows: modal, created for each click, titled
    // with the caption of the button that opened them.
    void openStaffPositionsWindow();
    void openAdditionalLoadWindow();
    // The modal windows of the filling schedule and the reports, each new on every click and
    // captioned as its button.
    void openScheduleWindow();
    void openDepartmentReportsWindow();
    void openIndividualPlanWindow();
    // Opens the elective load window, or brings the open one forward; nothing before sign-in.
    void openElectiveLoadWindow();

    // Opens the window of each teacher's load against the norm, or brings the open one forward.
    void openTeacherNormWindow();
    // Opens the fixed-discipline window walked to the teacher's first record of the year.
    void showTeacherInFixedWindow(int year, int department, int teacher);

    // The fixed-discipline load window while it is open, else null.
    FixedLoadWindow *fixedLoadWindow() const;
    // The elective load window while it is open, else null.
    ElectiveLoadWindow *electiveLoadWindow() const;
    // The teacher-norm window while it is open, else null.
    TeacherNormWindow *teacherNormWindow() const;

    QLabel *userNameLabel = nullptr;                // the user's name
    QPushButton *fixedLoadButton = nullptr;         // fixed-discipline load
    QPushButton *electiveLoadButton = nullptr;      // elective load
    QPushButton *staffButton = nullptr;             // teaching staff
    QPushButton *additionalLoadButton = nullptr;    // additional load
    QPushButton *departmentReportsButton = nullptr; // department reports
    QPushButton *individualPlanButton = nullptr;    // individual plan
    QPushButton *scheduleButton = nullptr;          // filling schedule, administrators only
    QPushButton *teacherNormButton = nullptr;       // each teacher against the norm
    QPushButton *closeButton = nullptr;             // close the program
    QLabel *photoLabel = nullptr;                   // the user's photo
    QSplitter *splitter = nullptr;
    QMdiArea *mdiArea = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void signInOnCreate(const SignIn &signIn);
    QWidget *createLeftPanel();
    QPushButton *addButton(const QString &caption);
    void showPhoto();
    // A modal window of this type, new on every click, captioned as the button that opened it.
    template <class Window> void runModal(const QPushButton *button);
    // A work window in the area, maximized, with a close box.
    void showInArea(QWidget *window);

    std::unique_ptr<DataModule> mDataModule;
    std::unique_ptr<ElectiveDataModule> mElectiveData;
    DataModule &mDM;
    Session mSession;
    ResultSet photoRecord; // the user's name and photo
    bool mSignedIn = false;
    QPointer<FixedLoadWindow> mFixedLoadWindow;
    QPointer<ElectiveLoadWindow> mElectiveLoadWindow;
    QPointer<TeacherNormWindow> mTeacherNormWindow;
};

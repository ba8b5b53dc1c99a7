/*
 * Builds the main window: a left panel of buttons and a multi-document area in a splitter, and
 * signs in during construction so main can check isSignedIn before showing it. The data module and
 * the user's session are passed to every work window it opens. The fixed-load, elective-load and
 * teacher-norm windows live in the MDI area and are brought forward while they exist, while the
 * other buttons run a window modally and discard it. onShow loads the session and opens the shared
 * lookup tables.
 */
#include "mainwindow.h"

#include "signindialog.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "data/sessionstatements.h"
#include "elective/electiveloadwindow.h"
#include "fixed/fixedloadwindow.h"
#include "reports/departmentreportswindow.h"
#include "reports/individualplanwindow.h"
#include "schedule/fillingschedulewindow.h"
#include "staff/additionalloadwindow.h"
#include "staff/staffpositionswindow.h"
#include "staff/teachernormwindow.h"
#include "widgets/actionguard.h"
#include "widgets/dialogrunner.h"
#include "work/workframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

// mDM refers to the module held by mDataModule, and photoRecord runs its query on that module's
// connection.
MainWindow::MainWindow(SignIn signIn, QWidget *parent)
    : WindowLife(parent), mDataModule(std::make_unique<DataModule>()), mDM(*mDataModule),
      photoRecord(mDM.connection, QStringLiteral("photoRecord"), this)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Расчёт распределение нагрузки кафедры"));

    mdiArea = new QMdiArea(this);
    mdiArea->setAccessibleName(QStringLiteral("Рабочие окна"));
    splitter = new QSplitter(Qt::Horizontal, this);
    QWidget *leftPanel = createLeftPanel();
    splitter->addWidget(leftPanel);
    splitter->addWidget(mdiArea);
    // The button panel may be collapsed, the work area may not, and only the work area grows with
    // the window.
    splitter->setCollapsible(0, true);
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(1, 1);
    // Wide enough for the longest single-line caption.
    splitter->setSizes({leftPanel->sizeHint().width(), 1000});
    setCentralWidget(splitter);
    // After signing in, the keyboard starts at the first button.
    fixedLoadButton->setFocus();

    // Sign-in runs inside the constructor; when it fails the elective data module is never made,
    // and main exits without showing the window.
    signInOnCreate(signIn);
    if (mSignedIn)
        mElectiveData = std::make_unique<ElectiveDataModule>(mDM);
}

// Without this the MDI area and its work windows would be deleted by the QWidget base destructor,
// after the member data modules were already destroyed.
MainWindow::~MainWindow()
{
    // The work windows use the data modules: they go first.
    delete mdiArea;
}

QPushButton *MainWindow::addButton(const QString &caption)
{
    // Created without a parent; the panel's layout takes ownership once the button is added.
    auto *button = new QPushButton(caption);
    button->setAccessibleName(caption);
    // Fits every caption line plus 16 pixels: two line breaks and a 16-pixel font give 3 × 16 + 16
    // = 64.
    button->setMinimumHeight(
        button->fontMetrics().height() * (int(caption.count(QLatin1Char('\n'))) + 1) + 16);
    return button;
}

QWidget *MainWindow::createLeftPanel()
{
    auto *panel = new QWidget;
    panel->setMinimumWidth(40);
    panel->setAccessibleName(QStringLiteral("Панель кнопок"));

    userNameLabel = new QLabel(panel);
    userNameLabel->setAccessibleName(QStringLiteral("Пользователь"));
    userNameLabel->setWordWrap(true);
    userNameLabel->setAlignment(Qt::AlignCenter);
    userNameLabel->setMinimumHeight(48);
    userNameLabel->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-weight: bold; padding: 6px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f4e8c, stop:1 #6d9ad6); }"));

    fixedLoadButton =
        addButton(QStringLiteral("Нагрузка на дисциплины \n(фиксированные предметы)"));
    electiveLoadButton =
        addButton(QStringLiteral("Нагрузка на \nдисциплины по выбору\n(регистрируемые предметы)"));
    staffButton = addButton(QStringLiteral("Должности ППС"));
    additionalLoadButton = addButton(QStringLiteral("Дополнительная \nнагрузка"));
    departmentReportsButton = addButton(QStringLiteral("Отчеты  кафедры"));
    individualPlanButton = addButton(QStringLiteral("Отчет индивидуальный план преподавателя"));
    scheduleButton = addButton(QStringLiteral("График распределения\nнагрузки кафедр"));
    teacherNormButton = addButton(QStringLiteral("Нагрузка\nпреподавателей"));
    closeButton = addButton(QStringLiteral("Закрыть программу"));
    individualPlanButton->setStyleSheet(QStringLiteral("text-align: center;"));

    photoLabel = new QLabel(panel);
    photoLabel->setAccessibleName(QStringLiteral("Фотография"));
    photoLabel->setAlignment(Qt::AlignCenter);
    photoLabel->setMinimumHeight(120);

    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(userNameLabel);
    for (QPushButton *b :
         {fixedLoadButton, electiveLoadButton, staffButton, additionalLoadButton,
          departmentReportsButton, individualPlanButton, scheduleButton, teacherNormButton})
        layout->addWidget(b);
    // Stretch 1 gives the photo all spare height, which keeps the close button at the bottom.
    layout->addWidget(photoLabel, 1);
    layout->addWidget(closeButton);

    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(fixedLoadButton, this, [this] { openFixedLoadWindow(); });
    connectGuarded(staffButton, this, [this] { openStaffPositionsWindow(); });
    connectGuarded(additionalLoadButton, this, [this] { openAdditionalLoadWindow(); });
    connectGuarded(scheduleButton, this, [this] { openScheduleWindow(); });
    connectGuarded(departmentReportsButton, this, [this] { openDepartmentReportsWindow(); });
    connectGuarded(individualPlanButton, this, [this] { openIndividualPlanWindow(); });
    connectGuarded(electiveLoadButton, this, [this] { openElectiveLoadWindow(); });
    connectGuarded(teacherNormButton, this, [this] { openTeacherNormWindow(); });
    return panel;
}

void MainWindow::signInOnCreate(const SignIn &signIn)
{
    // A non-empty SignIn callable replaces the dialog entirely, and its result alone sets
    // mSignedIn.
    if (signIn) {
        mSignedIn = signIn(*this);
        return;
    }
    SignInDialog dialog(mDM.connection, mDM.scratch, mSession, SignInEnvironment::current(), this);
    // Only an Accepted dialog counts as signed in; cancelling leaves mSignedIn false.
    mSignedIn = dialog.exec() == QDialog::Accepted;
}

void MainWindow::onShow()
{
    {
        // Applied also when a later read fails: the filling-schedule button then follows the
        // rights already read, and stays hidden when none were.
        const auto showUser = qScopeGuard([this] {
            scheduleButton->setVisible(mSession.scheduleRights > 0);
            userNameLabel->setText(mSession.userName);
        });
        mSession.load(mDM.connection);
    }

    // The departments statement is bound to the user's id, so it needs the session loaded just
    // above.
    mDM.departments.reopen(SessionStatements::userDepartments(mSession.userId));

    mDM.years.open();
    mDM.halfYears.open();
    mDM.paymentForms.open();
    mDM.planFactStates.open();
    mDM.hourTypes.open();
    // classKinds belongs to the elective module, which exists only after a successful sign-in.
    if (mElectiveData)
        mElectiveData->classKinds.open();

    photoRecord.reopen(SessionStatements::userPhoto(mSession.userId));
    showPhoto();
}

FixedLoadWindow *MainWindow::fixedLoadWindow() const
{
    return mFixedLoadWindow;
}

void MainWindow::openFixedLoadWindow()
{
    // Only one fixed-load window exists at a time; another click brings it forward and reapplies
    // the button's caption as its title.
    if (mFixedLoadWindow) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(mFixedLoadWindow->parentWidget()))
            mdiArea->setActiveSubWindow(frame);
        mFixedLoadWindow->setWindowTitle(fixedLoadButton->text());
        mFixedLoadWindow->setFocus();
        return;
    }
    mFixedLoadWindow = new FixedLoadWindow(mDM, mSession);
    mFixedLoadWindow->setWindowTitle(fixedLoadButton->text());
    showInArea(mFixedLoadWindow);
}

template <class Window> void MainWindow::runModal(const QPushButton *button)
{
    // The window lives on this stack frame, so it is destroyed when runModal returns after
    // DialogRunner::run.
    Window window(mDM, mSession, this);
    window.setWindowTitle(button->text());
    DialogRunner::run(window);
}

void MainWindow::showInArea(QWidget *window)
{
    // The window goes into a WorkFrame, and that frame into the MDI area, shown maximised.
    auto *frame = new WorkFrame(window);
    mdiArea->addSubWindow(frame);
    frame->showMaximized();
}

void MainWindow::openStaffPositionsWindow()
{
    runModal<StaffPositionsWindow>(staffButton);
}

void MainWindow::openAdditionalLoadWindow()
{
    runModal<AdditionalLoadWindow>(additionalLoadButton);
}

void MainWindow::openScheduleWindow()
{
    runModal<FillingScheduleWindow>(scheduleButton);
}

void MainWindow::openDepartmentReportsWindow()
{
    runModal<DepartmentReportsWindow>(departmentReportsButton);
}

void MainWindow::openIndividualPlanWindow()
{
    runModal<IndividualPlanWindow>(individualPlanButton);
}

ElectiveLoadWindow *MainWindow::electiveLoadWindow() const
{
    return mElectiveLoadWindow;
}

void MainWindow::openElectiveLoadWindow()
{
    // Without elective data the button does nothing.
    if (!mElectiveData)
        return;
    if (mElectiveLoadWindow) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(mElectiveLoadWindow->parentWidget())) {
            mdiArea->setActiveSubWindow(frame);
            frame->showMaximized();
        }
        mElectiveLoadWindow->setFocus();
        return;
    }
    mElectiveLoadWindow = new ElectiveLoadWindow(mDM, *mElectiveData, mSession);
    showInArea(mElectiveLoadWindow);
}

TeacherNormWindow *MainWindow::teacherNormWindow() const
{
    return mTeacherNormWindow;
}

void MainWindow::openTeacherNormWindow()
{
    if (mTeacherNormWindow) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(mTeacherNormWindow->parentWidget())) {
            mdiArea->setActiveSubWindow(frame);
            frame->showMaximized();
        }
        mTeacherNormWindow->setFocus();
        return;
    }
    mTeacherNormWindow = new TeacherNormWindow(mDM, mSession);
    connect(mTeacherNormWindow, &TeacherNormWindow::teacherChosen, this,
            [this](int year, int department, int teacher) {
                // The teacher's year, department and id are passed on through guarded, like the
                // button clicks.
                guarded(this, [&] { showTeacherInFixedWindow(year, department, teacher); });
            });
    showInArea(mTeacherNormWindow);
}

void MainWindow::showTeacherInFixedWindow(int year, int department, int teacher)
{
    // Opening or activating first makes sure mFixedLoadWindow exists before showTeacherRecord is
    // called on it.
    openFixedLoadWindow();
    mFixedLoadWindow->showTeacherRecord(year, department, teacher);
}

void MainWindow::showPhoto()
{
    QPixmap photo;
    // An inactive or empty query, or bytes that are not an image, all leave photo null, which
    // clears the label.
    if (photoRecord.isActive() && !photoRecord.isEmpty())
        photo.loadFromData(photoRecord.field(QStringLiteral("photo")).asBytes());
    if (photo.isNull()) {
        photoLabel->clear();
        return;
    }
    // Scaled to fit 200 × 240 keeping its proportions: a 400 × 400 photo becomes 200 × 200.
    photoLabel->setPixmap(photo.scaled(200, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool MainWindow::mayClose()
{
    // Asks each subwindow to close in turn; the first refusal returns false, and those closed
    // before it stay closed.
    for (QMdiSubWindow *child : mdiArea->subWindowList()) {
        if (!child->close())
            return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    WindowLife::closeEvent(event);
    // Quitting ends the event loop main runs even if other top-level windows are still open.
    if (event->isAccepted())
        QApplication::quit();
}

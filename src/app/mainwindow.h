#pragma once

#include "sessioncontext.h"

#include "data/fixedselection.h"
#include "db/resultset.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QMdiArea;
class QPushButton;
class QSplitter;
class TDM;
class TDM2;

// The main window (Form4): the frame that hosts the two load windows and opens every other
// window, and the holder of the session context that all windows read. It only routes; each
// window keeps its own rules.
class TForm4 : public QMainWindow, public SessionContext, public SessionInfo
{
    Q_OBJECT
public:
    // Runs sign-in for the window being created; true when the user signed in. The default
    // shows the sign-in dialog modally.
    using SignIn = std::function<bool(TForm4 &)>;

    explicit TForm4(TDM &dm, SignIn signIn = {}, QWidget *parent = nullptr);
    ~TForm4() override;

    bool isSignedIn() const { return mSignedIn; }
    void setElectiveData(TDM2 *dm2) { mDM2 = dm2; }

    // Loads the session context and opens the shared lists; runs on the first show.
    void FormShow();
    // Opens the fixed-discipline load window, or brings the open one forward.
    void RzBitBtn2Click();

    QString olmUser() const override { return OLM_User; }

    QLabel *RzPanel1 = nullptr;    // the user's name
    QPushButton *RzBitBtn2 = nullptr; // fixed-discipline load
    QPushButton *RzBitBtn3 = nullptr; // elective load
    QPushButton *RzBitBtn8 = nullptr; // teaching staff
    QPushButton *RzBitBtn9 = nullptr; // additional load
    QPushButton *RzBitBtn6 = nullptr; // department reports
    QPushButton *RzBitBtn7 = nullptr; // individual plan
    QPushButton *RzBitBtn10 = nullptr; // filling schedule, administrators only
    QPushButton *RzBitBtn1 = nullptr; // close the program
    QLabel *cxDBImage1 = nullptr;  // the user's photo
    QSplitter *splitter = nullptr;
    QMdiArea *mdiArea = nullptr;

    ResultSet ADOQ_photo;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const SignIn &signIn);
    QWidget *createLeftPanel();
    QPushButton *addButton(const QString &caption);
    QVariant firstValue(const QString &sql, const QString &column);
    void showPhoto();

    TDM &mDM;
    TDM2 *mDM2 = nullptr;
    bool mSignedIn = false;
    bool mShown = false;
};

// The main window of the program, once created.
extern TForm4 *Form4;

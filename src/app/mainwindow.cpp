#include "mainwindow.h"

#include "signindialog.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "fixed/fixedloadwindow.h"
#include "widgets/actionguard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TForm4 *Form4 = nullptr;

TForm4::TForm4(TDM &dm, SignIn signIn, QWidget *parent)
    : QMainWindow(parent), ADOQ_photo(dm.ADOCon, QStringLiteral("ADOQ_photo"), this), mDM(dm)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Расчёт распределение нагрузки кафедры"));

    mdiArea = new QMdiArea(this);
    mdiArea->setAccessibleName(QStringLiteral("Рабочие окна"));
    splitter = new QSplitter(Qt::Horizontal, this);
    QWidget *leftPanel = createLeftPanel();
    splitter->addWidget(leftPanel);
    splitter->addWidget(mdiArea);
    splitter->setCollapsible(0, true);
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(1, 1);
    // Wide enough for the longest single-line caption.
    splitter->setSizes({leftPanel->sizeHint().width(), 1000});
    setCentralWidget(splitter);

    FormCreate(signIn);
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

QPushButton *TForm4::addButton(const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setAccessibleName(caption);
    button->setMinimumHeight(button->fontMetrics().height() * (int(caption.count(QLatin1Char('\n'))) + 1) + 16);
    return button;
}

QWidget *TForm4::createLeftPanel()
{
    auto *panel = new QWidget;
    panel->setMinimumWidth(40);
    panel->setAccessibleName(QStringLiteral("Панель кнопок"));

    RzPanel1 = new QLabel(panel);
    RzPanel1->setAccessibleName(QStringLiteral("Пользователь"));
    RzPanel1->setWordWrap(true);
    RzPanel1->setAlignment(Qt::AlignCenter);
    RzPanel1->setMinimumHeight(48);
    RzPanel1->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-weight: bold; padding: 6px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f4e8c, stop:1 #6d9ad6); }"));

    RzBitBtn2 = addButton(QStringLiteral("Нагрузка на дисциплины \n(фиксированные предметы)"));
    RzBitBtn3 = addButton(QStringLiteral("Нагрузка на \nдисциплины по выбору\n(регистрируемые предметы)"));
    RzBitBtn8 = addButton(QStringLiteral("Должности ППС"));
    RzBitBtn9 = addButton(QStringLiteral("Дополнительная \nнагрузка"));
    RzBitBtn6 = addButton(QStringLiteral("Отчеты  кафедры"));
    RzBitBtn7 = addButton(QStringLiteral("Отчет индивидуальный план преподавателя"));
    RzBitBtn10 = addButton(QStringLiteral("График распределения\nнагрузки кафедр"));
    RzBitBtn1 = addButton(QStringLiteral("Закрыть программу"));
    RzBitBtn7->setStyleSheet(QStringLiteral("text-align: center;"));

    cxDBImage1 = new QLabel(panel);
    cxDBImage1->setAccessibleName(QStringLiteral("Фотография"));
    cxDBImage1->setAlignment(Qt::AlignCenter);
    cxDBImage1->setMinimumHeight(120);

    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(RzPanel1);
    for (QPushButton *b : {RzBitBtn2, RzBitBtn3, RzBitBtn8, RzBitBtn9, RzBitBtn6, RzBitBtn7, RzBitBtn10})
        layout->addWidget(b);
    layout->addWidget(cxDBImage1, 1);
    layout->addWidget(RzBitBtn1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(RzBitBtn2, this, [this] { RzBitBtn2Click(); });
    return panel;
}

void TForm4::FormCreate(const SignIn &signIn)
{
    if (signIn) {
        mSignedIn = signIn(*this);
        return;
    }
    TForm7 dialog(mDM.ADOCon, mDM.ADOQ_Exec, *this, SignInEnvironment::current(), this);
    mSignedIn = dialog.exec() == QDialog::Accepted;
}

void TForm4::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    guarded(this, [this] { FormShow(); });
}

QVariant TForm4::firstValue(const QString &sql, const QString &column)
{
    ResultSet &exec = mDM.ADOQ_Exec;
    exec.close();
    exec.setSql(sql);
    exec.open();
    return exec.field(column).value();
}

void TForm4::FormShow()
{
    const QString user = QString::number(id_olm_user);
    pps_1_1.clear();
    sv_zelk_2.clear();
    OLM7.clear();
    zelk_educ_sh_RS.clear();

    OLM29 = firstValue(QStringLiteral("exec SP_user_prog  @id_OLM_user=%1, @id_prog_list=29").arg(user),
                       QStringLiteral("securitys"))
                .toInt();
    RzBitBtn10->setVisible(OLM29 > 0);

    RzPanel1->setText(
        firstValue(QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.OLMTeacher INNER JOIN dbo.t_fio ON "
                                  "dbo.OLMTeacher.id_teacher = dbo.t_fio.id_teacher WHERE "
                                  "dbo.OLMTeacher.id_olm_login =%1")
                       .arg(user),
                   QStringLiteral("s_t_fio"))
            .toString());

    T_Default_url =
        firstValue(QStringLiteral("SELECT  n_field FROM  VuzDefaults WHERE  id_vuz_defaults = 22"),
                   QStringLiteral("n_field"))
            .toString();
    VuzDefaults60 = firstValue(QStringLiteral("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60"),
                               QStringLiteral("id_field"))
                        .toInt();
    V_GetCurrentAcademicIdYear =
        firstValue(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
                   QStringLiteral("id_a_year"))
            .toInt();
    V_GetCurrentAcademicIdWS = firstValue(QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"),
                                          QStringLiteral("id_ws"))
                                   .toInt();

    mDM.ADOQ_Kafedra.close();
    mDM.ADOQ_Kafedra.setSql(
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                       "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =%1 "
                       "ORDER BY Kafedra.f1")
            .arg(user));
    mDM.ADOQ_Kafedra.open();

    mDM.ADOQ_year.open();
    mDM.ADOQ_WS.open();
    mDM.ADOQ_bk.open();
    mDM.ADOQ_plan_fakt.open();
    mDM.ADOQ_TypeChasov.open();
    if (mDM2)
        mDM2->ADOQ_vid_zaniatiy.open();

    ADOQ_photo.close();
    ADOQ_photo.setSql(
        QStringLiteral("SELECT dbo.OLMTeacher.id_olm_login, dbo.teacher.p26, dbo.teacher.p27, "
                       "dbo.teacher.p28, dbo.Photo.photo FROM dbo.OLMTeacher INNER JOIN dbo.teacher ON "
                       "dbo.OLMTeacher.id_teacher = dbo.teacher.id_teacher LEFT OUTER JOIN dbo.Photo ON "
                       "dbo.OLMTeacher.id_teacher = dbo.Photo.id_teacher WHERE "
                       "dbo.OLMTeacher.id_olm_login =%1")
            .arg(user));
    ADOQ_photo.open();
    showPhoto();
}

void TForm4::RzBitBtn2Click()
{
    if (Form1) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(Form1->parentWidget()))
            mdiArea->setActiveSubWindow(frame);
        Form1->setWindowTitle(RzBitBtn2->text());
        Form1->setFocus();
        return;
    }
    Form1 = new TForm1(mDM, *this);
    Form1->setWindowTitle(RzBitBtn2->text());
    QMdiSubWindow *frame = mdiArea->addSubWindow(
        Form1, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    frame->showMaximized();
}

void TForm4::showPhoto()
{
    QPixmap photo;
    if (ADOQ_photo.isActive() && !ADOQ_photo.isEmpty())
        photo.loadFromData(ADOQ_photo.field(QStringLiteral("photo")).asBytes());
    if (photo.isNull()) {
        cxDBImage1->clear();
        return;
    }
    cxDBImage1->setPixmap(photo.scaled(200, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TForm4::closeEvent(QCloseEvent *event)
{
    // Each open child window may refuse (the fixed-discipline window does when its pending
    // edits cannot be posted).
    for (QMdiSubWindow *child : mdiArea->subWindowList()) {
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
    QApplication::quit();
}

// The About window: its update check against a local HTTP server, the notice
// and balloon, centring, the link, the fade, and the tray command.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "about/AboutUnit.h"
#include "canned_http_server.h"
#include "kit/Fader.h"
#include "kit/Seams.h"
#include "tray/MainUnit.h"

using about_window_test::CannedHttpServer;
using about_window_test::httpResponse;

namespace {

// Drives the real TAboutBox against an HTTP server on the local machine and checks what the user
// would see. openAgainst() points the siteBase seam at the server and builds the window, whose
// constructor runs the update check before it returns, so the tests look at the labels, balloons
// and errors straight away. Seam lambdas record those effects in the fixture's lists, which init()
// empties for each test. Fades are stepped by hand through FadeTimerTimer(), while the tray tests
// let the window run its own event loop. The test that quits the program has to stay last.
const QString kNotice = QStringLiteral("Доступно обновление - Lexor ");
const QString kBalloonTitle = QStringLiteral("Доступно обновление для Lexor");

// Builds the full balloon text around the version, with no check on it: an empty version still
// yields a sentence, with two spaces where the version would stand. That is what the row with only
// a build number expects.
QString balloonText(const QString& version)
{
    return QStringLiteral("Новая версия программы Lexor ") + version
           + QStringLiteral(" доступна для скачивания на сайте ") + lexor::kit::siteHost();
}

QByteArray ok(const QByteArray& body) { return httpResponse(200, "OK", body); }

// The offscreen platform warns at every opacity step; keep the log readable.
QtMessageHandler previousHandler = nullptr;
// Drops one known warning by its text and passes everything else to the handler that was installed
// before, so test output and real warnings still reach the log. initTestCase() has to fill
// previousHandler, since the last line calls through it.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("does not support setting window opacity")))
        return;
    previousHandler(type, context, text);
}

}  // namespace

// Each test runs in a temporary folder of its own with the outside world replaced by seams. The
// seam lambdas capture this fixture and write to its lists, so they are installed in init() and
// taken out again in cleanup(). The tests build and destroy their own windows.
class AboutBoxTest : public QObject {
    Q_OBJECT

    QString startDir_;
    // Held by pointer so that cleanup() can delete the folder at a chosen moment, after the
    // process has left it, and init() can make a new one for the next data row.
    std::unique_ptr<QTemporaryDir> dir_;
    // What the window tried to show or open since the last init(). The tests compare the sizes of
    // these lists too, so a second message or balloon is caught as well as a missing one.
    QStringList errors_;
    QStringList messages_;
    QList<QUrl> opened_;
    QList<QPair<QString, QString>> balloons_;
    // The options as the program sets them, copied before initTestCase() shortens the timeouts and
    // put back by cleanupTestCase().
    lexor::kit::HttpOptions realHttp_;

    // Creates the window with the site at `server`.
    std::unique_ptr<TAboutBox> openAgainst(const CannedHttpServer& server)
    {
        // The seam has to be set before the window is built, because the constructor already asks
        // for version.txt. The address is copied into the lambda, which therefore holds no
        // reference to the server.
        lexor::kit::seams().siteBase = [base = server.base()] { return base; };
        return std::make_unique<TAboutBox>();
    }

    // Steps the fade until the window hides or the limit is reached, so a window that stays open
    // ends the loop instead of hanging the test. The steps are direct calls with no return to the
    // event loop in between, so the real timer adds none of its own.
    void tickUntilHidden(TAboutBox& box, int limit)
    {
        for (int i = 0; i < limit && box.isVisible(); ++i)
            box.FadeTimerTimer();
    }

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(quietHandler);
        startDir_ = QDir::currentPath();
        realHttp_ = AboutUnit::UpdateHttpOptions;
        // A local server answers at once; a fault must not hang the run.
        AboutUnit::UpdateHttpOptions.connectTimeoutSeconds = 2;
        AboutUnit::UpdateHttpOptions.totalTimeoutSeconds = 5;
    }

    void cleanupTestCase() { AboutUnit::UpdateHttpOptions = realHttp_; }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The check creates Lexor.tmp in the current folder, so the process moves into the
        // temporary folder before any window is built. cleanup() and tempFileCannotBeCreated()
        // look for the file by that same path.
        QVERIFY(QDir::setCurrent(dir_->path()));
        errors_.clear();
        messages_.clear();
        opened_.clear();
        balloons_.clear();
        // The seams are program-wide, so these replacements stay in force until cleanup() calls
        // resetSeams(). siteBase is left out here: each test that opens a window sets its own
        // server.
        auto& s = lexor::kit::seams();
        s.errorReport = [this](const QString& t) { errors_ << t; };
        s.message = [this](const QString& t) { messages_ << t; };
        s.openUrl = [this](const QUrl& u) { opened_ << u; };
        s.settingsPath = [this] { return dir_->filePath(QStringLiteral("lexor.ini")); };
        s.balloon = [this](const QString& title, const QString& text) { balloons_ << qMakePair(title, text); };
    }

    // Looks for the leftover file first, while the folder still exists. isFile() matters:
    // tempFileCannotBeCreated() puts a directory of that name there, and it must not count as a
    // file left behind.
    void cleanup()
    {
        // The check never leaves its temporary file behind.
        const bool leftOver = QFileInfo(dir_->filePath(QStringLiteral("Lexor.tmp"))).isFile();
        // The process leaves the folder before it is deleted, since some systems refuse to remove
        // the current folder of a running process.
        QDir::setCurrent(startDir_);
        dir_.reset();
        lexor::kit::resetSeams();
        // Checked last because a failing QVERIFY returns at once; placed earlier it would skip the
        // restoring steps and the next test would start with this one's folder and seams.
        QVERIFY(!leftOver);
    }

    void layout()
    {
        // Build 170 is the program's own, so the check finds nothing newer and the labels keep the
        // texts and sizes they were laid out with.
        CannedHttpServer server(ok("170\r\n"));
        auto box = openAgainst(server);
        QCOMPARE(box->objectName(), QStringLiteral("AboutBox"));
        QCOMPARE(box->windowTitle(), QStringLiteral("О программе..."));
        QCOMPARE(box->size(), QSize(301, 157));
        QVERIFY(box->windowFlags() & Qt::Dialog);
        QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        for (const char* name : {"Box", "VersionLabel", "InfoLabel", "CopyLabel", "UrlLabel", "OkButton", "FadeTimer"})
            QVERIFY2(box->findChild<QObject*>(QString::fromLatin1(name)), name);
        QCOMPARE(box->VersionLabel->text(), QStringLiteral("Lexor 1.7 beta"));
        QCOMPARE(box->InfoLabel->text(), QStringLiteral("(Запоминание иностранных слов)"));
        QCOMPARE(box->UrlLabel->textFormat(), Qt::PlainText);
        QCOMPARE(box->VersionLabel->font().pixelSize(), 45);
        QCOMPARE(box->UrlLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(box->OkButton->text(), QStringLiteral("Ok"));
        QVERIFY(!box->OkButton->isDefault() && !box->OkButton->autoDefault());
        // Positions before show(), which then moves the controls sideways to centre them: OkButton
        // stands at 102 here and at 113 in showCentresControls(), while the tops stay the same.
        // The version's top of -8 is intended, the label starting above the client area.
        const QList<QPair<QWidget*, QPoint>> tops = {{box->VersionLabel, {38, -8}},
                                                     {box->InfoLabel, {28, 40}},
                                                     {box->CopyLabel, {38, 62}},
                                                     {box->UrlLabel, {78, 84}},
                                                     {box->OkButton, {102, 109}}};
        for (const auto& [w, pos] : tops)
            QCOMPARE(TAboutBox::ClientPos(w), pos);
        QCOMPARE(box->OkButton->size(), QSize(75, 25));
        // Labels fit their text.
        QCOMPARE(box->UrlLabel->size(), box->UrlLabel->sizeHint());
        QCOMPARE(box->VersionLabel->size(), box->VersionLabel->sizeHint());
    }

    // The answer's first line is the build number, compared with the program's 170, and the second
    // is the version text for the notice. Rows with a number above 170 expect the notice and a
    // balloon; an equal number or an empty body changes nothing, and an unreadable first line in a
    // 200 answer expects one error.
    void versionFile_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("label");    // UrlLabel's text afterwards, or all it shortens
        QTest::addColumn<bool>("whole");       // false: too wide, the version cut with "…"
        // Null and empty differ here: versionFile() tests isNull(). In the markup row each angle
        // bracket and ampersand becomes a space in the balloon, while the label keeps them; with
        // the tab and two control codes, also turned into spaces, that makes four spaces after
        // "/b".
        QTest::addColumn<QString>("balloon");  // its text; null when none
        QTest::addColumn<int>("errorCount");

        // Read before init() and openAgainst() have set any seam for these rows. The window must
        // still show this same host while its requests go to the local server.
        const QString host = lexor::kit::siteHost();
        QTest::newRow("newer build") << ok("171\r\n1.7.1\r\n") << kNotice + "1.7.1" << true << balloonText("1.7.1")
                                     << 0;
        QTest::newRow("same build") << ok("170\r\n1.7 beta\r\n") << host << true << QString() << 0;
        QTest::newRow("only a build number") << ok("171") << kNotice << true << balloonText(QString()) << 0;
        // A bare line feed ends a line as well as the pair does, and the spaces around the version
        // are passed on untrimmed to both the label and the balloon.
        QTest::newRow("spaces kept") << ok("171\n 1.8 \n") << kNotice + " 1.8 " << true << balloonText(" 1.8 ") << 0;
        QTest::newRow("empty body") << ok("") << host << true << QString() << 0;
        QTest::newRow("404 without body") << httpResponse(404, "Not Found", "") << host << true << QString() << 0;
        // An error page is no answer: no error box, no notice.
        QTest::newRow("404 page") << httpResponse(404, "Not Found", "<html><body>Not found</body></html>") << host
                                  << true << QString() << 0;
        // The body alone would announce build 171; the status has to stop it before the text is
        // read.
        QTest::newRow("500 with a version")
            << httpResponse(500, "Internal Server Error", "171\n1.8\n") << host << true << QString() << 0;
        QTest::newRow("web page") << ok("<!DOCTYPE html>\n<html>171</html>\n") << host << true << QString() << 1;
        QTest::newRow("number with letters") << ok("171abc\r\n1.7.1\r\n") << host << true << QString() << 1;
        // 4294967467 is 2 to the power 32 plus 171. Cut to 32 bits it would become 171 and pass
        // for a newer build, so the parser has to reject it as out of range.
        QTest::newRow("beyond 32 bits") << ok("4294967467\r\n9.9\r\n") << host << true << QString() << 1;
        // Text from the network is shown as it is, never as markup, and
        // control codes do not reach the screen.
        // The balloon may go to a notification service that reads markup.
        QTest::newRow("markup and controls")
            << ok("171\n<b>1.8</b>\t\x01\x7f!&amp;\n") << kNotice + "<b>1.8</b>   !&amp;" << true
            << balloonText(" b 1.8 /b    ! amp;") << 0;
        // Direction controls are removed rather than replaced by spaces, so the one space left
        // between the number and the word is the one from the answer.
        QTest::newRow("bidirectional controls") << ok("171\n1.8\u202E\u2066 beta\u2069\u202C\n") << kNotice + "1.8 beta"
                                                << true << balloonText("1.8 beta") << 0;
        QTest::newRow("bidirectional marks") << ok("171\n\u200F1.8\u200E \u061Cbeta\u200F\n") << kNotice + "1.8 beta"
                                             << true << balloonText("1.8 beta") << 0;
        QTest::newRow("bad UTF-8") << ok("171\n1.8\xff\n") << kNotice + QStringLiteral("1.8\uFFFD") << true
                                   << balloonText(QStringLiteral("1.8\uFFFD")) << 0;
        // Two limits apply in turn: the text is first capped at 100 characters, which the balloon
        // shows in full, and the label then shortens it again to the window's width.
        QTest::newRow("very long text") << ok("171\n" + QByteArray(5000, 'x') + "\n") << kNotice + QString(100, 'x')
                                        << false << balloonText(QString(100, 'x')) << 0;
        // Wider than the window: the words of the notice stay readable.
        const QString longVersion = QStringLiteral("1.8 (сборка 171): новые словари и озвучивание слов");
        QTest::newRow("long version") << ok("171\n" + longVersion.toUtf8() + "\n") << kNotice + longVersion << false
                                      << balloonText(longVersion) << 0;
    }

    void versionFile()
    {
        QFETCH(QByteArray, response);
        QFETCH(QString, label);
        QFETCH(bool, whole);
        QFETCH(QString, balloon);
        QFETCH(int, errorCount);

        CannedHttpServer server(response);
        auto box = openAgainst(server);
        // The request is already counted here, with no event loop run by the test, because the
        // check completes inside the constructor.
        QCOMPARE(server.requests(), 1);
        QCOMPARE(server.lastPath(), std::string("/version.txt"));
        const QString text = box->UrlLabel->text();
        // A short notice shows whole where the window's font (Georgia, or
        // what stands in for it) lets it fit; elsewhere it is shortened too.
        const bool fits = QFontMetrics(box->UrlLabel->font()).horizontalAdvance(label) <= TAboutBox::kNoticeWidth;
        if (whole && fits) {
            QCOMPARE(text, label);
        } else {
            // The shortened text must begin with the whole notice and end in an ellipsis, and what
            // precedes the ellipsis must be a true beginning of the expected label. The rows that
            // expect the host have to fit, as this branch demands the notice.
            QVERIFY2(text.startsWith(kNotice) && text.endsWith(QChar(0x2026)), qPrintable(text));
            QVERIFY2(label.startsWith(text.chopped(1)), qPrintable(text));
        }
        QCOMPARE(box->UrlLabel->textFormat(), Qt::PlainText);
        QCOMPARE(box->UrlLabel->size(), box->UrlLabel->sizeHint());
        if (balloon.isNull()) {
            QVERIFY(balloons_.isEmpty());
        } else {
            QCOMPARE(balloons_.size(), 1);
            QCOMPARE(balloons_[0].first, kBalloonTitle);
            QCOMPARE(balloons_[0].second, balloon);
        }
        QCOMPARE(errors_.size(), errorCount);
        if (errorCount)
            QVERIFY(!errors_[0].isEmpty());
        // Whatever the check found, the window opens as usual.
        QCOMPARE(box->VersionLabel->text(), QStringLiteral("Lexor 1.7 beta"));
        QCOMPARE(lexor::kit::WindowAlpha(box.get()), 5);
        QVERIFY(box->FadeTimer->isActive());
        QVERIFY(!AboutUnit::MayClose);
        // Centred, the link lies whole inside the group box's client area.
        box->show();
        const QPoint at = TAboutBox::ClientPos(box->UrlLabel);
        QVERIFY2(at.x() >= 0 && at.x() + box->UrlLabel->width() <= 297,
                 qPrintable(QStringLiteral("%1 + %2").arg(at.x()).arg(box->UrlLabel->width())));
        box->hide();
    }

    // A server that cannot be reached is passed over in silence: no error, no balloon, the link
    // still names the host, and the fade-in is ready to run. An unreadable answer, by contrast, is
    // reported.
    void noServerListening()
    {
        lexor::kit::seams().siteBase = [] { return CannedHttpServer::deadBase(); };
        TAboutBox box;
        QCOMPARE(box.UrlLabel->text(), lexor::kit::siteHost());
        QVERIFY(balloons_.isEmpty());
        QVERIFY(errors_.isEmpty());
        QVERIFY(box.FadeTimer->isActive());
    }

    void tempFileCannotBeCreated()
    {
        // A directory in the way: creating the file fails whatever the user's rights.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Lexor.tmp")));
        // The server offers a newer build, so an unchanged link and no balloon show that the check
        // stopped at the file and did not go on to the answer.
        CannedHttpServer server(ok("171\r\n1.7.1\r\n"));
        auto box = openAgainst(server);
        QCOMPARE(errors_.size(), 1);
        // The system's reason in Russian too.
        QVERIFY2(errors_[0].contains(QStringLiteral("файл с таким именем уже существует")), qPrintable(errors_[0]));
        QCOMPARE(server.requests(), 0);  // nothing is sent without the file
        QVERIFY(balloons_.isEmpty());
        QCOMPARE(box->UrlLabel->text(), lexor::kit::siteHost());
        QCOMPARE(box->VersionLabel->text(), QStringLiteral("Lexor 1.7 beta"));
        QVERIFY(box->FadeTimer->isActive());
    }

    void cleanVersionTextKeepsSurrogatePairsWhole()
    {
        // U+1F600 straddling the cap is dropped whole, not cut in half.
        const std::string text = std::string(99, 'a') + "\xF0\x9F\x98\x80" + "tail";
        const QString clean = AboutUnit::CleanVersionText(text);
        QCOMPARE(clean, QString(99, 'a'));
        // Here 98 letters and the pair's two UTF-16 units make exactly 100, so the pair stays and
        // the cut falls just before "tail".
        const std::string fits = std::string(98, 'a') + "\xF0\x9F\x98\x80" + "tail";
        QCOMPARE(AboutUnit::CleanVersionText(fits), QString(98, 'a') + QStringLiteral("\U0001F600"));
    }

    void showCentresControls()
    {
        CannedHttpServer server(ok("171\r\n1.7.1 (сборка 171)\r\n"));
        auto box = openAgainst(server);
        box->show();
        QVERIFY(box->UrlLabel->width() > 120);  // wider than the link's layout width

        const int W = box->width();
        QCOMPARE(W, 301);
        const QList<QPair<QWidget*, int>> controls = {{box->UrlLabel, 84},
                                                      {box->VersionLabel, -8},
                                                      {box->InfoLabel, 40},
                                                      {box->CopyLabel, 62},
                                                      {box->OkButton, 109}};
        for (const auto& [control, top] : controls) {
            const QPoint pos = TAboutBox::ClientPos(control);
            // Both halves are whole-number divisions: for the 75-pixel button, 301 / 2 is 150 and
            // 75 / 2 is 37, which gives 113. Only x depends on the control's width; the tops are
            // those of layout().
            QCOMPARE(pos.x(), W / 2 - control->width() / 2);
            QCOMPARE(pos.y(), top);
        }
        QCOMPARE(TAboutBox::ClientPos(box->OkButton).x(), 113);  // 150 - 37

        // The window sits in the middle of the screen.
        const QRect area = box->screen()->availableGeometry();
        // QRect::center() rounds to whole pixels, so a window and a screen area of different
        // parity may differ by one pixel though the window is centred.
        const QPoint off = box->frameGeometry().center() - area.center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        box->hide();
    }

    void linkHoverAndClick()
    {
        CannedHttpServer server(ok("171\r\n1.7.1\r\n"));
        auto box = openAgainst(server);
        box->show();
        QLabel* link = box->UrlLabel;
        QVERIFY(!link->font().underline());

        // Enter and leave are sent as events, so the result does not depend on where a real
        // pointer happens to be.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(link, &enter);
        QVERIFY(link->font().underline());
        QVERIFY(!link->font().bold() && !link->font().italic() && !link->font().strikeOut());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().underline());

        // The notice leads to the site's root, not to the version file.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(opened_, QList<QUrl>{QUrl(server.base())});
        QCOMPARE(opened_[0].path(), QString());

        // Pressed on the link but released elsewhere: no click.
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(opened_.size(), 1);
        box->hide();
    }

    void okFadesOutFrom255()
    {
        CannedHttpServer server(ok("170\r\n"));
        auto box = openAgainst(server);
        box->show();
        box->OkButton->click();
        QVERIFY(box->FadeTimer->isActive());
        QVERIFY(!AboutUnit::FadeIn);
        // From 255 down to 5 in steps of 10 makes 26 visible steps, and the next tick hides the
        // window. OK starts from 255, unlike a close request, which starts from 250.
        for (int alpha = 255; alpha >= 5; alpha -= 10) {
            box->FadeTimerTimer();
            QVERIFY2(box->isVisible(), qPrintable(QString::number(alpha)));
            QVERIFY(qAbs(lexor::kit::WindowAlpha(box.get()) - alpha) <= 1);
        }
        QVERIFY(!AboutUnit::MayClose);
        box->FadeTimerTimer();  // the 27th
        QVERIFY(AboutUnit::MayClose);
        QVERIFY(!box->isVisible());
    }

    void closeDuringFadeInIsRefused()
    {
        CannedHttpServer server(ok("170\r\n"));
        auto box = openAgainst(server);
        box->show();
        // Starting at 5 and adding 10 per step, the fade reaches 105 exactly, which the next line
        // confirms before the close request is made.
        while (lexor::kit::WindowAlpha(box.get()) < 105)
            box->FadeTimerTimer();
        QCOMPARE(lexor::kit::WindowAlpha(box.get()), 105);

        QVERIFY(!box->close());
        QVERIFY(box->isVisible());
        QCOMPARE(AboutUnit::FadeAlpha, 250);
        QVERIFY(!AboutUnit::FadeIn);

        box->FadeTimerTimer();
        QVERIFY(qAbs(lexor::kit::WindowAlpha(box.get()) - 250) <= 1);
        tickUntilHidden(*box, 24);  // ticks 2..25 apply 240..10
        QVERIFY(box->isVisible());
        QVERIFY(qAbs(lexor::kit::WindowAlpha(box.get()) - 10) <= 1);
        box->FadeTimerTimer();  // the 26th after the request
        QVERIFY(!box->isVisible());
    }

    void trayCommandPausesCycle()
    {
        Lex = new TLex();
        // A failed QVERIFY returns from the test at once; the guard still deletes the tray object
        // and clears the global, so the next test can make its own.
        const auto dropLex = qScopeGuard([] {
            delete Lex;
            Lex = nullptr;
        });
        lexor::kit::seams().siteBase = [] { return CannedHttpServer::deadBase(); };
        // The cycle has to be running before the command, or finding it stopped would prove
        // nothing.
        Lex->MainTimer->start();

        bool sawWindow = false, itemDisabled = false, cyclePaused = false;
        // The check runs an event loop of its own before the window shows:
        // wait for the window.
        QTimer poll;
        // The handler writes to locals by reference. That holds because trigger() below returns
        // after the window has closed, and the timer is itself a local that ends with them.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!AboutBox || !AboutBox->isVisible())
                return;
            poll.stop();
            sawWindow = true;
            itemDisabled = !Lex->AboutMenu->isEnabled();
            cyclePaused = !Lex->MainTimer->isActive();
            AboutBox->OkButton->click();  // the window's own run drives the fade-out
        });
        poll.start(10);
        Lex->AboutMenu->trigger();

        QVERIFY(sawWindow);
        QVERIFY(itemDisabled);
        QVERIFY(cyclePaused);
        QCOMPARE(AboutBox, nullptr);
        QVERIFY(Lex->AboutMenu->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
        QVERIFY(errors_.isEmpty());
    }

    // Ends the program's run (the quit flag stays set): keep it last.
    void trayStaysUsableWhileTheServerIsSilent()
    {
        lexor::test::TestHttpServer silent([](const std::string&) { return lexor::test::Reply{"", true}; });
        Lex = new TLex();
        const auto dropLex = qScopeGuard([] {
            delete Lex;
            Lex = nullptr;
        });
        const std::string url = silent.url();
        lexor::kit::seams().siteBase = [base = QString::fromStdString(url.substr(0, url.find('/', 7)))] {
            return base;
        };
        bool menuUsable = false;
        // Runs from the event loop that the check keeps turning while it waits for its answer.
        // Choosing exit there has to end the wait, since trigger() below would otherwise go on
        // until the request's timeout.
        QTimer::singleShot(300, [&] {
            // Still waiting for the answer; the tray's items still work.
            menuUsable = Lex->OptionsMenu->isEnabled() && Lex->MenuExit->isEnabled();
            Lex->MenuExit->trigger();
        });
        QElapsedTimer clock;
        clock.start();
        Lex->AboutMenu->trigger();
        QVERIFY(menuUsable);
        QVERIFY(lexor::kit::LexorQuitting());
        QCOMPARE(AboutBox, nullptr);
        // Sanity bound only: well below the request's own 10 s limit.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }
};

// Qt Test runs the slots in the order they are declared, which is what keeps the test that sets
// the quit flag at the end.
QTEST_MAIN(AboutBoxTest)
#include "about_window_test.moc"

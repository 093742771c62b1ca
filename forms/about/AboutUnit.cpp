#include "about/AboutUnit.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include "kit/ErrorReport.h"
#include "kit/Seams.h"
#include "kit/Text.h"
#include "version/version.h"

TAboutBox* AboutBox = nullptr;

namespace AboutUnit {

int FadeAlpha = 0;
bool FadeIn = false;
bool MayClose = false;

lexor::kit::HttpOptions UpdateHttpOptions;

QString CleanVersionText(const std::string& bytes)
{
    // Invalid UTF-8 comes out as U+FFFD.
    QString text = lexor::kit::FromUtf8(bytes);
    // A hostile server must not break the label into lines or slip control
    // codes into the balloon.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    // Nor turn the text around the program's own words: every
    // bidirectional formatting character goes (the marks LRM, RLM and ALM,
    // the embeddings and overrides, the isolates).
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
               || (u >= 0x2066 && u <= 0x2069);
    });
    if (text.size() > kMaxVersionTextLength) {
        qsizetype keep = kMaxVersionTextLength;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;  // never leave half a surrogate pair
        text.truncate(keep);
    }
    return text;
}

}  // namespace AboutUnit

namespace {

constexpr int kCloseStart = 250;
constexpr int kOkStart = 255;

QFont georgia(int pixels)
{
    QFont font(QStringLiteral("Georgia"));
    // Where Georgia is missing, a metric twin or a narrow serif keeps the
    // big version line inside the window.
    font.setFamilies({QStringLiteral("Georgia"), QStringLiteral("Gelasio"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("Noto Serif")});
    font.setPixelSize(pixels);
    return font;
}

void setTextColor(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

QLabel* makeLabel(QLabel* label, const char* name, const QFont& font)
{
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Places a control of the group box by its position in the box's client area.
void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(TAboutBox::kClientOrigin.x() + left, TAboutBox::kClientOrigin.y() + top, width, height);
}

}  // namespace

void TUrlLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void TUrlLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

void TUrlLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        // Like a button: releasing outside the label cancels the click.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

TAboutBox::TAboutBox()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fader_(this, fadeState(), kCloseStart)
{
    using lexor::kit::ConnectGuarded;
    using lexor::kit::Guarded;

    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе..."));
    setFixedSize(301, 157);

    Box = new QGroupBox(this);
    Box->setObjectName(QStringLiteral("Box"));
    Box->setGeometry(0, 0, 301, 157);

    VersionLabel = makeLabel(new QLabel(Box), "VersionLabel", georgia(45));
    place(VersionLabel, 38, -8, 193, 52);
    setTextColor(VersionLabel, Qt::black);

    InfoLabel = makeLabel(new QLabel(Box), "InfoLabel", georgia(13));
    place(InfoLabel, 28, 40, 223, 17);
    setTextColor(InfoLabel, Qt::black);
    InfoLabel->setText(QStringLiteral("(Запоминание иностранных слов)"));
    InfoLabel->adjustSize();

    CopyLabel = makeLabel(new QLabel(Box), "CopyLabel", georgia(13));
    place(CopyLabel, 38, 62, 197, 17);
    CopyLabel->setText(QStringLiteral("© 2026 Разработчики Lexor"));
    CopyLabel->adjustSize();

    UrlLabel = new TUrlLabel(Box);
    makeLabel(UrlLabel, "UrlLabel", georgia(13));
    place(UrlLabel, 78, 84, 120, 17);
    setTextColor(UrlLabel, Qt::blue);
    UrlLabel->setText(lexor::kit::siteHost());
    UrlLabel->adjustSize();

    OkButton = new QPushButton(QStringLiteral("Ok"), Box);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    place(OkButton, 102, 109, 75, 25);
    // Enter must not end the window past its fade.
    OkButton->setAutoDefault(false);
    OkButton->setDefault(false);

    FadeTimer = fader_.timer();
    ConnectGuarded(FadeTimer, &QTimer::timeout, this, &TAboutBox::FadeTimerTimer);

    ConnectGuarded(OkButton, &QPushButton::clicked, this, &TAboutBox::OkButtonClick);
    ConnectGuarded(UrlLabel, &TUrlLabel::clicked, this, &TAboutBox::UrlLabelClick);
    ConnectGuarded(UrlLabel, &TUrlLabel::mouseEntered, this, &TAboutBox::UrlLabelMouseEnter);
    ConnectGuarded(UrlLabel, &TUrlLabel::mouseLeft, this, &TAboutBox::UrlLabelMouseLeave);

    Guarded([this] { FormCreate(); });
}

QPoint TAboutBox::ClientPos(const QWidget* control) { return control->pos() - kClientOrigin; }

lexor::fade::State TAboutBox::fadeState()
{
    return lexor::fade::State{AboutUnit::FadeAlpha, AboutUnit::FadeIn, AboutUnit::MayClose};
}

void TAboutBox::FormCreate()
{
    namespace update = lexor::update;
    using lexor::kit::seams;

    VersionLabel->setText(QStringLiteral(LEXOR_PROGRAM_TITLE));
    VersionLabel->adjustSize();

    const QString url = seams().siteBase() + lexor::kit::FromUtf8(update::kVersionPath);
    const update::CheckResult result = update::checkForUpdate(
        url.toStdString(), std::string(update::kTempFileName), [](const std::string& address, std::string& body) {
            return lexor::kit::httpGet(address, body, AboutUnit::UpdateHttpOptions);
        });

    switch (result.status) {
    case update::CheckStatus::NoUpdate:
        break;
    case update::CheckStatus::UpdateAvailable: {
        const QString version = AboutUnit::CleanVersionText(result.versionText);
        // A long version would push the notice past both edges once centred:
        // its words stay whole, the version gives way.
        const QString notice = QStringLiteral("Доступно обновление - Lexor ");
        const QFontMetrics metrics(UrlLabel->font());
        UrlLabel->setText(
            notice + metrics.elidedText(version, Qt::ElideRight, kNoticeWidth - metrics.horizontalAdvance(notice)));
        UrlLabel->adjustSize();
        // A desktop's notification service may read the balloon's text as
        // markup: the server's text carries none there.
        QString plain = version;
        plain.replace(QLatin1Char('<'), QLatin1Char(' '))
            .replace(QLatin1Char('>'), QLatin1Char(' '))
            .replace(QLatin1Char('&'), QLatin1Char(' '));
        lexor::kit::seams().balloon(QStringLiteral("Доступно обновление для Lexor"),
                                    QStringLiteral("Новая версия программы Lexor ") + plain
                                        + QStringLiteral(" доступна для скачивания на сайте ")
                                        + lexor::kit::siteHost());
        break;
    }
    case update::CheckStatus::TempFileFailed:
    case update::CheckStatus::BadVersionFile:
        // Reported, and the window opens all the same.
        lexor::kit::ReportError(QString::fromStdString(result.message));
        break;
    }
    // Begun only now: the check runs an event loop (and may show an error
    // box), and the fade is meant to be seen once the window shows.
    fader_.begin();
}

void TAboutBox::FormShow()
{
    // W is the window's width while positions count from the box's narrower
    // client area, so controls sit a pixel or two right of the box's middle;
    // the window has always looked like that.
    const int W = width();
    for (QWidget* control :
         {static_cast<QWidget*>(UrlLabel), static_cast<QWidget*>(VersionLabel), static_cast<QWidget*>(InfoLabel),
          static_cast<QWidget*>(CopyLabel), static_cast<QWidget*>(OkButton)}) {
        const int left = W / 2 - control->width() / 2;
        control->move(kClientOrigin.x() + left, control->y());
    }
}

void TAboutBox::FormClose(QCloseEvent* event) { fader_.closeEvent(event); }

void TAboutBox::FadeTimerTimer() { fader_.tick(); }

void TAboutBox::OkButtonClick() { fader_.fadeOut(kOkStart); }

void TAboutBox::UrlLabelClick()
{
    // The site's root, also when the label carries the update notice.
    lexor::kit::seams().openUrl(QUrl(lexor::kit::seams().siteBase()));
}

void TAboutBox::UrlLabelMouseEnter()
{
    UrlLabel->setCursor(Qt::PointingHandCursor);
    QFont font = UrlLabel->font();
    font.setBold(false);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(true);
    UrlLabel->setFont(font);
}

void TAboutBox::UrlLabelMouseLeave()
{
    QFont font = UrlLabel->font();
    font.setBold(false);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(false);
    UrlLabel->setFont(font);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        if (QScreen* screen = this->screen()) {
            // The outer frame is centred, as far as the window system tells it yet.
            const QRect area = screen->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
        }
        lexor::kit::Guarded([this] { FormShow(); });
    }
    QWidget::showEvent(event);
}

void TAboutBox::closeEvent(QCloseEvent* event) { FormClose(event); }

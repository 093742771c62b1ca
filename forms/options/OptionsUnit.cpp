#include "options/OptionsUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <algorithm>
#include <string>

#include "kit/ErrorReport.h"
#include "kit/Text.h"
#include "options/ColorButton.h"
#include "settings/inifile.h"
#include "settings/optionvalues.h"
#include "settings/settingsplace.h"
#include "version/version.h"

using lexor::kit::ConnectGuarded;
using lexor::kit::FromUtf8;
using lexor::kit::Guarded;
using lexor::kit::ReportError;
namespace keys = lexor::settings;

TOptions* Options = nullptr;

namespace OptionsUnit {
int FadeAlpha = 0;
bool FadeIn = false;
bool MayClose = false;
}  // namespace OptionsUnit

namespace {

constexpr int kCloseStart = 255;  // fade-out after a refused close request
constexpr int kCommandStart = 250;
// The window is this much wider than its first layout, all of it in the
// style column: "Полужирный курсив" did not fit the style box, and
// "Прозрачность" needs its own width beside it.
constexpr int kWider = 40;  // fade-out after Save or Cancel

lexor::fade::State fadeState() { return {OptionsUnit::FadeAlpha, OptionsUnit::FadeIn, OptionsUnit::MayClose}; }

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const QString& title, int left, int top, int width, int height)
{
    auto* box = named(new QGroupBox(title, parent), name);
    box->setGeometry(left, top, width, height);
    return box;
}

// Places are given relative to a group box's client area, which begins
// below its title; the style decides how far below.
template <class W>
W* placeIn(QGroupBox* box, W* widget, int left, int top, int width = -1, int height = -1)
{
    widget->setParent(box);
    if (width < 0) {
        widget->adjustSize();
        width = widget->width();
        height = widget->height();
    }
    const QPoint origin = box->contentsRect().topLeft();
    widget->setGeometry(origin.x() + left, origin.y() + top, width, height);
    return widget;
}

// A box for a Number key: the values it offers come from the key.
QSpinBox* spinBox(const char* name, const keys::Key& key)
{
    auto* box = named(new QSpinBox, name);
    box->setRange(key.box.min, key.box.max);
    box->setValue(key.box.min);
    return box;
}

// Every family once under its plain name, sorted without regard to letter
// case (ties in a fixed order). Where two foundries make a family of one
// name, Qt lists it twice with the foundry in brackets ("Nimbus Sans
// [UKWN]") and never plainly; the plain name selects the family as well.
QStringList sortedFamilies()
{
    QStringList families = QFontDatabase::families();
    for (QString& f : families) {
        if (f.endsWith(QLatin1Char(']')))
            if (const qsizetype bracket = f.lastIndexOf(QStringLiteral(" [")); bracket > 0)
                f.truncate(bracket);
    }
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

}  // namespace

TOptions::TOptions()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint),
      fader_(this, fadeState(), kCloseStart)
{
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFixedSize(311 + kWider, 264);
    // The places are fixed in pixels, so the text is too: the size the
    // layout was drawn for, whatever the desktop's default.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    createLookBoxes();
    createTimingBoxes();
    createDictBox();
    createButtons();

    OpenDialog.parent = this;
    OpenDialog.filter = QStringLiteral("Файл словаря (*.lofw)");
    OpenDialog.defaultSuffix = QStringLiteral("lofw");

    FadeTimer = fader_.timer();
    ConnectGuarded(FadeTimer, &QTimer::timeout, this, &TOptions::FadeTimerTimer);

    connectControls();
    centreOnScreen();

    Guarded([this] { FormCreate(); });
}

void TOptions::createLookBoxes()
{
    FontNameBox = groupBox(this, "FontNameBox", QStringLiteral("Шрифт"), 5, 0, 302 + kWider, 42);
    FontNameLabel = placeIn(FontNameBox, named(new QLabel(QStringLiteral("Font Exapmle")), "FontNameLabel"), 9, 0, 92,
                            19);
    FontNameLabel->setTextFormat(Qt::PlainText);
    QFont preview = FontNameLabel->font();
    preview.setPixelSize(15);
    FontNameLabel->setFont(preview);
    // A drop-down list: typing jumps to the matching family, nothing else can be typed.
    FontBox = placeIn(FontNameBox, named(new QComboBox, "FontBox"), 137, -2, 156 + kWider, 21);
    FontBox->setEditable(false);
    FontBox->setToolTip(QStringLiteral("Этот шрифт будет испольоваться при выводе слов."));
    FontBox->raise();

    FontStyleBox = groupBox(this, "FontStyleBox", QStringLiteral("Начертание"), 5, 43, 123 + kWider, 50);
    StyleBox = placeIn(FontStyleBox, named(new QComboBox, "StyleBox"), 6, 5, 109 + kWider, 21);
    StyleBox->setEditable(true);
    StyleBox->setInsertPolicy(QComboBox::NoInsert);
    StyleBox->addItems({QStringLiteral("Обычный"), QStringLiteral("Курсив"), QStringLiteral("Полужирный"),
                        QStringLiteral("Полужирный курсив")});
    StyleBox->setCurrentIndex(-1);

    FontAlphaBox = groupBox(this, "FontAlphaBox", QStringLiteral("Прозрачность"), 131 + kWider, 43, 90, 50);
    AlphaEdit = placeIn(FontAlphaBox, spinBox("AlphaEdit", keys::kAlpha), 13, 5, 50, 21);
    AlphaEdit->setEnabled(false);
    AlphaEdit->setToolTip(QStringLiteral("Прозрачность отображаемых слов."));
    Label1 = placeIn(FontAlphaBox, named(new QLabel(QStringLiteral("%")), "Label1"), 68, 8);

    PositionBox = groupBox(this, "PositionBox", QStringLiteral("Позиция"), 226 + kWider, 43, 81, 81);
    QRadioButton** positions[9] = {&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9};
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "p" + QByteArray::number(i + 1);
        // Children of one box: auto-exclusive, so they form one group.
        *positions[i] = placeIn(PositionBox, named(new QRadioButton, name.constData()), 5 + 25 * (i % 3),
                                5 + 20 * (i / 3), 20, 17);
    }

    FontColorBox = groupBox(this, "FontColorBox", QStringLiteral("Цвет"), 5, 96, 66, 45);
    ColorButton = placeIn(FontColorBox, named(new TColorButton, "ColorButton"), 6, 0, 50, 21);
    FontBgColorBox = groupBox(this, "FontBgColorBox", QStringLiteral("Фон"), 76, 96, 66, 45);
    BgColorButton = placeIn(FontBgColorBox, named(new TColorButton, "BgColorButton"), 6, 0, 50, 21);

    FontSizeBox = groupBox(this, "FontSizeBox", QStringLiteral("Размер"), 147, 96, 74, 45);
    SizeEdit = placeIn(FontSizeBox, spinBox("SizeEdit", keys::kSize), 6, 0, 50, 21);
    SizeEdit->setToolTip(QStringLiteral("Размер шрифта для отображаемых слов."));
}

void TOptions::createTimingBoxes()
{
    SignalBox = groupBox(this, "SignalBox", QStringLiteral("Сигналы"), 226 + kWider, 125, 81, 60);
    BeepBox = placeIn(SignalBox, named(new QCheckBox(QStringLiteral("Звук")), "BeepBox"), 9, 1, 44, 17);
    BeepBox->setEnabled(false);
    BlinkBox = placeIn(SignalBox, named(new QCheckBox(QStringLiteral("Цвет")), "BlinkBox"), 9, 22, 45, 17);
    BlinkBox->setEnabled(false);
    // Check boxes fit their captions, however wide the desktop draws the mark.
    for (QCheckBox* box : {BeepBox, BlinkBox})
        box->resize(std::max(box->width(), box->sizeHint().width()), box->height());

    // "(минут)" keeps clear of its box's frame: the box takes a little of
    // the delay box's width, which "(сек)" does not need.
    IntervalBox = groupBox(this, "IntervalBox", QStringLiteral("Период "), 5, 142, 110, 43);
    IntervalEdit = placeIn(IntervalBox, spinBox("IntervalEdit", keys::kInterval), 6, 0, 46, 21);
    IntervalEdit->setToolTip(QStringLiteral("Интервал показа слов."));
    Label2 = placeIn(IntervalBox, named(new QLabel(QStringLiteral("(минут)")), "Label2"), 55, 3);

    DelayBox = groupBox(this, "DelayBox", QStringLiteral("Задержка"), 119, 141, 102, 44);
    DelayEdit = placeIn(DelayBox, spinBox("DelayEdit", keys::kDelay), 6, 0, 50, 21);
    DelayEdit->setToolTip(QStringLiteral("Время показа слова на экране."));
    Label3 = placeIn(DelayBox, named(new QLabel(QStringLiteral("(сек)")), "Label3"), 60, 4);
}

void TOptions::createDictBox()
{
    DictBox = groupBox(this, "DictBox", QStringLiteral(" Словарь "), 5, 185, 302 + kWider, 44);
    DictEdit = placeIn(DictBox, named(new QLineEdit, "DictEdit"), 9, -1, 280 + kWider, 21);
    DictEdit->setEnabled(false);
    DictEdit->setReadOnly(true);
    // Lies over the right end of DictEdit.
    DictButton = placeIn(DictBox, named(new QPushButton(QStringLiteral("...")), "DictButton"), 269 + kWider, 1, 18, 18);
    DictButton->raise();
}

void TOptions::createButtons()
{
    SaveButton = named(new QPushButton(QStringLiteral("Сохранить"), this), "SaveButton");
    SaveButton->setGeometry(144 + kWider, 235, 77, 25);
    CancelButton = named(new QPushButton(QStringLiteral("Отмена"), this), "CancelButton");
    CancelButton->setGeometry(230 + kWider, 235, 77, 25);
}

void TOptions::connectControls()
{
    const QList<QWidget*> tabOrder = {DictEdit,    DictButton, SaveButton, CancelButton, SizeEdit,    BgColorButton,
                                      ColorButton, AlphaEdit,  StyleBox,   FontBox,      BeepBox,     BlinkBox,
                                      p1,          p2,         p3,         p4,           p5,          p6,
                                      p7,          p8,         p9,         DelayEdit,    IntervalEdit};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    ConnectGuarded(FontBox, &QComboBox::currentIndexChanged, this, &TOptions::FontBoxChange);
    ConnectGuarded(DictButton, &QPushButton::clicked, this, &TOptions::DictButtonClick);
    ConnectGuarded(SaveButton, &QPushButton::clicked, this, &TOptions::SaveButtonClick);
    ConnectGuarded(CancelButton, &QPushButton::clicked, this, &TOptions::CancelButtonClick);
}

void TOptions::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TOptions::FormCreate()
{
    fader_.begin();
    setWindowTitle(QStringLiteral(LEXOR_PROGRAM_TITLE " - ") + windowTitle());

    {
        const QSignalBlocker quiet(FontBox);
        FontBox->clear();
        // Each entry carries its family; its text is the family cut to the
        // box, so no name makes the box or the window grow.
        for (const QString& family : sortedFamilies())
            addFontItem(FontBox->count(), family, {});
        FontBox->setCurrentIndex(-1);
    }

    keys::IniFile ini;
    std::string error;
    // A missing file reads as empty, silently; an unreadable one is reported
    // and the window shows its defaults.
    if (!ini.load(lexor::kit::seams().settingsPath(), &error))
        ReportError(FromUtf8(error));
    // A colour that cannot be converted is reported and that button shows
    // the default; the other keys still load, so a later Save does not
    // write layout values over the user's settings.
    std::vector<std::string> errors;
    const keys::OptionsValues v = keys::readOptions(ini, errors);

    const QString font = FromUtf8(v.font);
    previewFamily(font);
    {
        // Loading is no user's change: the preview already shows the stored family.
        const QSignalBlocker quiet(FontBox);
        int index = FontBox->findData(font, Qt::UserRole, Qt::MatchFixedString);
        const int exact = FontBox->findData(font, Qt::UserRole, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (exact >= 0)
            index = exact;
        if (index < 0 && !font.isEmpty()) {
            // A family that is not installed is kept, so Save writes it back,
            // and shown readably as such.
            addFontItem(0, font, QStringLiteral(" (не установлен)"));
            index = 0;
        }
        FontBox->setCurrentIndex(index);
    }
    for (const std::string& e : errors)
        ReportError(FromUtf8(e));
    BgColorButton->SetButtonColor(v.bgColor);
    ColorButton->SetButtonColor(v.color);
    // Values outside a box's range are brought into it.
    SizeEdit->setValue(v.size);
    IntervalEdit->setValue(v.interval);
    DelayEdit->setValue(v.delay);
    static_assert(keys::kStyle.valid.min == 0 && keys::kStyle.valid.max == 3, "one item per style");
    StyleBox->setCurrentIndex(v.style);
    static_assert(keys::kPosition.valid.min == 1 && keys::kPosition.valid.max == 9, "one button per position");
    PositionButtons()[v.position - 1]->setChecked(true);
    BeepBox->setChecked(v.beep);
    BlinkBox->setChecked(v.blink);
    AlphaEdit->setValue(v.alpha);
    // As the system writes paths; a relative name stays relative.
    DictEdit->setText(keys::nativePath(v.dic));
}

void TOptions::FormClose(QCloseEvent* event) { fader_.closeEvent(event); }

void TOptions::closeEvent(QCloseEvent* event) { FormClose(event); }

void TOptions::FadeTimerTimer() { fader_.tick(); }

void TOptions::FontBoxChange()
{
    const QString family = FontBoxText();
    if (family.isEmpty())
        return;
    previewFamily(family);
}

void TOptions::addFontItem(int index, const QString& family, const QString& note)
{
    // The room the closed box gives its text, less the style's own padding.
    QStyleOptionComboBox option;
    option.initFrom(FontBox);
    const QRect field = FontBox->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                         FontBox);
    const QFontMetrics metrics(FontBox->font());
    const int room = std::max(0, field.width() - 4 - metrics.horizontalAdvance(note));
    const QString shown = metrics.elidedText(family, Qt::ElideRight, room) + note;
    FontBox->insertItem(index, shown, family);
    if (shown != family)
        FontBox->setItemData(index, family + note, Qt::ToolTipRole);
}

void TOptions::previewFamily(const QString& family)
{
    QFont preview = FontNameLabel->font();
    preview.setFamily(family);
    FontNameLabel->setFont(preview);
    // The label fits its text, as it would in any family; FontBox stays on top of it.
    FontNameLabel->resize(FontNameLabel->sizeHint().width(), FontNameLabel->height());
}

void TOptions::DictButtonClick()
{
    OpenDialog.startFolder = lexor::kit::DialogStartFolder(DictEdit->text());
    const QString path = lexor::kit::seams().openFile(OpenDialog);
    if (!path.isEmpty())
        DictEdit->setText(keys::nativePath(path));
}

void TOptions::SaveButtonClick()
{
    const QString path = lexor::kit::seams().settingsPath();
    keys::IniFile ini;
    std::string error;
    // Comments and keys of other programs survive only if the file is read
    // first; one that cannot be read is left alone.
    if (!ini.load(path, &error)) {
        ReportError(FromUtf8(error));
        return;
    }
    keys::OptionsValues v;
    v.font = FontBoxText().toStdString();
    v.bgColor = BgColorButton->ButtonColor();
    v.color = ColorButton->ButtonColor();
    v.size = SizeEdit->value();
    v.interval = IntervalEdit->value();
    v.delay = DelayEdit->value();
    v.alpha = AlphaEdit->value();
    v.dic = keys::nativePath(DictEdit->text());
    // Typed text that names no item counts as no item selected.
    v.style = StyleBox->findText(StyleBox->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // No button checked: the stored position stays.
    const std::array<QRadioButton*, 9> positions = PositionButtons();
    const auto checked = std::find_if(positions.begin(), positions.end(),
                                      [](const QRadioButton* b) { return b->isChecked(); });
    v.position = checked == positions.end() ? 0 : static_cast<int>(checked - positions.begin()) + 1;
    v.beep = BeepBox->isChecked();
    v.blink = BlinkBox->isChecked();
    keys::writeOptions(ini, v);
    // Atomic: a failed write leaves the old file whole, and the window stays
    // open so nothing the user set is lost.
    if (!ini.save(path, &error)) {
        ReportError(FromUtf8(error));
        return;
    }
    fader_.fadeOut(kCommandStart);
}

void TOptions::CancelButtonClick() { fader_.fadeOut(kCommandStart); }

QString TOptions::FontBoxText() const
{
    // An entry for a family that is not installed carries the family's name.
    const QVariant family = FontBox->currentData();
    return family.isValid() ? family.toString() : FontBox->currentText();
}

void TOptions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first control of the tab order that can take the focus has it, so
    // a key pressed at once never changes a setting the user cannot see.
    if (!event->spontaneous())
        for (QWidget* w : {static_cast<QWidget*>(DictEdit), static_cast<QWidget*>(DictButton)})
            if (w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
}

void TOptions::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as Cancel does, as in any dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::array<QRadioButton*, 9> TOptions::PositionButtons() const { return {p1, p2, p3, p4, p5, p6, p7, p8, p9}; }

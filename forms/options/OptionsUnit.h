// The options window: edits "lexor.ini". It never touches the word window;
// the tray command reloads the settings once the window has gone.
//
// The controls keep their long-standing names, each its objectName too, so
// tests and scripts find them by name. Each *Box group holds one setting;
// Label1..Label3 are the units beside the boxes ("%", "(минут)", "(сек)");
// p1..p9 are the nine places of the word on the screen, row by row from the
// top left. AlphaEdit, BeepBox and BlinkBox are shown but disabled: their
// keys are kept in the file, and the word window does not use them yet.
// DictEdit only shows the dictionary's path; DictButton chooses it.
#pragma once

#include <QWidget>
#include <array>

#include "kit/Fader.h"
#include "kit/Seams.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class TColorButton;

// Fade state of the options window class; each window's FormCreate resets it.
namespace OptionsUnit {
extern int FadeAlpha;
extern bool FadeIn;
extern bool MayClose;
}  // namespace OptionsUnit

class TOptions : public QWidget {
    Q_OBJECT
public:
    TOptions();

    QGroupBox* FontNameBox = nullptr;
    QLabel* FontNameLabel = nullptr;
    QComboBox* FontBox = nullptr;
    QGroupBox* FontStyleBox = nullptr;
    QComboBox* StyleBox = nullptr;
    QGroupBox* FontAlphaBox = nullptr;
    QSpinBox* AlphaEdit = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* PositionBox = nullptr;
    QRadioButton* p1 = nullptr;
    QRadioButton* p2 = nullptr;
    QRadioButton* p3 = nullptr;
    QRadioButton* p4 = nullptr;
    QRadioButton* p5 = nullptr;
    QRadioButton* p6 = nullptr;
    QRadioButton* p7 = nullptr;
    QRadioButton* p8 = nullptr;
    QRadioButton* p9 = nullptr;
    QGroupBox* FontColorBox = nullptr;
    TColorButton* ColorButton = nullptr;
    QGroupBox* FontBgColorBox = nullptr;
    TColorButton* BgColorButton = nullptr;
    QGroupBox* FontSizeBox = nullptr;
    QSpinBox* SizeEdit = nullptr;
    QGroupBox* SignalBox = nullptr;
    QCheckBox* BeepBox = nullptr;
    QCheckBox* BlinkBox = nullptr;
    QGroupBox* IntervalBox = nullptr;
    QSpinBox* IntervalEdit = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* DelayBox = nullptr;
    QSpinBox* DelayEdit = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* DictBox = nullptr;
    QLineEdit* DictEdit = nullptr;
    QPushButton* DictButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    lexor::kit::FileDialogRequest OpenDialog;
    QTimer* FadeTimer = nullptr;

    void FormCreate();
    void FormClose(QCloseEvent* event);
    void FadeTimerTimer();
    void FontBoxChange();
    void DictButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();

    // The family FontBox shows: its selected entry, or, with none selected,
    // the stored family that is not installed.
    QString FontBoxText() const;
    // Adds an entry for `family` at `index`, its text cut to the box with
    // `note` after it; the whole name is the entry's tip.
    void addFontItem(int index, const QString& family, const QString& note);
    // p1..p9, index = position code - 1.
    std::array<QRadioButton*, 9> PositionButtons() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The steps of building the window, in this order: how the word looks
    // and where (font, style, transparency, position, colours, size), when
    // it shows (signals, interval, delay), the dictionary, the buttons; then
    // the tab order and the handlers, and the window's place on the screen.
    void createLookBoxes();
    void createTimingBoxes();
    void createDictBox();
    void createButtons();
    void connectControls();
    void centreOnScreen();

    void previewFamily(const QString& family);
    lexor::kit::Fader fader_;
};

extern TOptions* Options;

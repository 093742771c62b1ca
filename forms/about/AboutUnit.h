// The About window: name, version, credits, a link to the web site, and an
// update check against the site's version file every time it is created.
//
// The controls keep the names this window has always had (they are also
// their objectNames): `Box` is the captionless group box that holds the rest;
// `VersionLabel` shows "Lexor 1.7 beta", `InfoLabel` the one-line
// description, `CopyLabel` the credits; `UrlLabel` is the link to the web
// site, or the update notice when a newer build exists; `OkButton` fades the
// window out. The box and the three labels have no command: they only show
// text, and the window has nothing to do on a click there.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "kit/Fader.h"
#include "kit/HttpGet.h"
#include "update/updatecheck.h"

class QCloseEvent;
class QGroupBox;
class QPushButton;
class QShowEvent;
class QTimer;

namespace AboutUnit {

// Fade state of the About window class (one window at a time).
extern int FadeAlpha;
extern bool FadeIn;
extern bool MayClose;

// How the update check talks HTTP; tests shorten the time-outs.
extern lexor::kit::HttpOptions UpdateHttpOptions;

// Version text from the network, made fit to show: UTF-8 with bad sequences
// replaced, control characters turned into spaces, at most
// kMaxVersionTextLength characters. Spaces are kept as sent.
inline constexpr int kMaxVersionTextLength = 100;
QString CleanVersionText(const std::string& bytes);

}  // namespace AboutUnit

// The web site link: reports the pointer entering and leaving, and a click
// (left button pressed and released over it).
class TUrlLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void mouseEntered();
    void mouseLeft();
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

class TAboutBox : public QWidget {
    Q_OBJECT
public:
    TAboutBox();

    QGroupBox* Box = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* InfoLabel = nullptr;
    QLabel* CopyLabel = nullptr;
    TUrlLabel* UrlLabel = nullptr;
    QPushButton* OkButton = nullptr;
    QTimer* FadeTimer = nullptr;

    // Where the group box's client area starts inside the box: control
    // positions are given relative to it, as left/top pairs.
    static constexpr QPoint kClientOrigin{2, 16};
    // The widest the update notice gets: the group box's client area (297)
    // less a margin at each side, so that centred it shows whole.
    static constexpr int kNoticeWidth = 281;
    // A control's left and top within the group box's client area.
    static QPoint ClientPos(const QWidget* control);

    void FormCreate();
    void FormShow();
    // Refuses the close (ignores `event`) until the fade-out has run.
    void FormClose(QCloseEvent* event);
    void FadeTimerTimer();
    void OkButtonClick();
    void UrlLabelClick();
    void UrlLabelMouseEnter();
    void UrlLabelMouseLeave();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static lexor::fade::State fadeState();
    lexor::kit::Fader fader_;
    // Centred on its first show, and only then.
    bool centred_ = false;
};

extern TAboutBox* AboutBox;

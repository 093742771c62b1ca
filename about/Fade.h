// Drives a secondary window's fade from its FadeTimer, on the state its
// module keeps (FadeAlpha, FadeIn, MayClose).
#pragma once

#include "about/core/fade.h"

class QTimer;
class QWidget;

namespace lexor::ui {

// Creation: MayClose false, opacity 5, fading in, timer on.
void FadeBegin(QWidget* window, QTimer* timer, fade::State state);
// One FadeTimer tick.
void FadeTick(QWidget* window, QTimer* timer, fade::State state);
// A command that ends the window: fade out from `from`.
void FadeOutFrom(QTimer* timer, fade::State state, int from);
// A close request: true lets it pass, false refuses it and starts the fade-out.
bool FadeCloseRequest(QTimer* timer, fade::State state, int closeStart);
// The window's opacity as 0..255.
int WindowAlpha(const QWidget* window);

}  // namespace lexor::ui

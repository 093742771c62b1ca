// What became of a word to be spoken: the speak seam's answer and the speech
// module's, without either header needing the other.
#pragma once

namespace lexor::kit {

enum class SpeechResult { Spoken, NoEngine, NoVoice };

}  // namespace lexor::kit

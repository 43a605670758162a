// The screens and sequences outside play.
#pragma once

namespace screens {

void introAndTitle();
void announceLevel(int level);

// The game-over lettering, tune and key wait over the play screen.
void gameOverScreen();

// Stars, congratulation and save when the score beats the high score, then
// the play-again prompt. Returns true for "J"/"j", false for "N"/"n".
bool highScoreScreen();

// The ending and credits, up to and including the wait for Enter and
// waveTick = 0; the caller continues with highScoreScreen().
void ending();

// Text screen, the two lines, the tones; ends the program (status 0).
[[noreturn]] void farewell();

// Vector artwork.
void drawStarburst();
void drawTitleLogo();
void drawGameOverLettering();

}  // namespace screens

// Game operations used across the game and the screens.
#pragma once

namespace game {

// Thrown by gameOver() from any depth of nested steps; the program's top
// level catches it and runs the game-over screen. Nothing it interrupts is
// ever resumed.
struct GameOverSignal {};

// The program's entry: graphics mode, intro and title, high score, star
// field, then game after game until the farewell ends the program.
void startUp();

// Runs the six levels and the ending; returns when the ending has finished
// (the caller then shows the high-score screen).
void runLevels();

// Leaves the running game at once for the game-over screen.
[[noreturn]] void gameOver();

// Play screen, status line and stars.
enum class StatusField { Score, Lives };
void drawPlayScreen();
void drawStatusLine();
void refreshStatusLine(StatusField field);
void scatterStars(int count);
void drawStarField();

}  // namespace game

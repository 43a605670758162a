// The game's music: every string of its tunes and the orders in which they
// are played, one playMusic call per string. The strings rely on the music
// settings carried from one string to the next (tempo, default length,
// legato, foreground), so each tune must be played in exactly this order.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace screens::tunes {

// Phrase A (A1..A9), phrase B (B1..B15) and phrase C (C1..C16) of the title
// tune, the coda's own strings D1 and D2, the jingle's L1 and the game-over
// tune G1..G11. A1, G1 and L1 select legato and foreground play; only A1 and
// G1 set the tempo.
inline constexpr std::string_view A1 = "MLmfT200l64n14n0n14n0n14n0n14n0n14n0n14n0n0n0";
// Each static_assert pins the length of the string above it, so an edit that adds or drops
// characters stops the build until the count beside it is updated too.
static_assert(A1.size() == 45);
// A2 is shared by three tunes: it is the second string of phrase A, the middle string of the coda
// and the middle string of the level jingle, so changing it changes all three.
inline constexpr std::string_view A2 = "n14n0n14n0n14n0n14n0n14n0n14n0n0n0n14";
static_assert(A2.size() == 37);
inline constexpr std::string_view A3 = "n0n14n0n14n0n14n0n14n0n14n0l2n0l64n17n0n17";
static_assert(A3.size() == 42);
inline constexpr std::string_view A4 = "n0n17n0n17n0n17n0n17n0n0n0n17n0n17n0";
static_assert(A4.size() == 36);
inline constexpr std::string_view A5 = "n17n0n17n0n17n0n17l4n0l64n16n0n16n0n16n0n16";
static_assert(A5.size() == 43);
inline constexpr std::string_view A6 = "n0n16n0n16n0n0n0n16n0n16n0n16n0n16n0";
static_assert(A6.size() == 36);
inline constexpr std::string_view A7 = "n16n0n16n0n0n0n16n0n16n0n16n0n16n0n16";
static_assert(A7.size() == 37);
inline constexpr std::string_view A8 = "n0n16l2n0l64n12n0n12n0n12n0n12n0n12n0n12n0";
static_assert(A8.size() == 42);
inline constexpr std::string_view A9 = "n0n0n12n0n12n0n12n0n12n0n12n0n12l4n0";
static_assert(A9.size() == 36);
inline constexpr std::string_view B1 = "l64n14n26n14n26n14n26n14n26n14n26n14n0n0n0n14n26";
static_assert(B1.size() == 48);
inline constexpr std::string_view B2 = "n14n26n14n26n14n26n14n26n14n0n0n0n14n38n14";
static_assert(B2.size() == 42);
inline constexpr std::string_view B3 = "n38n14n38n14n38n14n38n14n0n0n0n0n0n26n0";
static_assert(B3.size() == 39);
inline constexpr std::string_view B4 = "n26n0n26n0n26n0n0n0n0n0n29n0n29n0n29";
static_assert(B4.size() == 36);
inline constexpr std::string_view B5 = "n0n29n0n0n0n0n0n0n0n0n17n41n17n41n17";
static_assert(B5.size() == 36);
inline constexpr std::string_view B6 = "n41n17n41n17n41n17n0n0n0n17n41n17n41n17n41";
static_assert(B6.size() == 42);
inline constexpr std::string_view B7 = "n17n41n17n41n17n0n0n0n0n26n0n26n0n26n0";
static_assert(B7.size() == 38);
inline constexpr std::string_view B8 = "n26n0n26n0n0n0n0n0n0n16n40n16n40n16n40";
static_assert(B8.size() == 38);
inline constexpr std::string_view B9 = "n16n40n16n40n16n0n0n0n16n40n16n40n16n40n16";
static_assert(B9.size() == 42);
inline constexpr std::string_view B10 = "n40n16n40n16n0n0n0n16n40n16n40n16n40n16n40";
static_assert(B10.size() == 42);
inline constexpr std::string_view B11 = "n16n40n16n0n0n0n0n24n0n24n0n24n0n24n0";
static_assert(B11.size() == 37);
inline constexpr std::string_view B12 = "n24n0n0n0n0n24n0n24n0n24n0n24n0n24n0";
static_assert(B12.size() == 36);
inline constexpr std::string_view B13 = "n0n0n0n0n0n0n12n36n12n36n12n36n12n36n12";
static_assert(B13.size() == 39);
inline constexpr std::string_view B14 = "n36n12n0n0n0n12n36n12n36n12n36n12n36n12n36";
static_assert(B14.size() == 42);
inline constexpr std::string_view B15 = "n12n0n0n0n0n0n24n0n24n0n24n0n24n0n24n0n0n0n0";
static_assert(B15.size() == 44);
inline constexpr std::string_view C1 = "n0n0n50n14n26n14n26n14n26n14n26n14n0";
static_assert(C1.size() == 36);
inline constexpr std::string_view C2 = "n0n0n14n26n14n26n14n26n14n26n14n26n14n0n0";
static_assert(C2.size() == 41);
inline constexpr std::string_view C3 = "n0n14n50n14n38n14n38n14n38n14n38n14n0n0n0";
static_assert(C3.size() == 41);
inline constexpr std::string_view C4 = "n0n0n26n0n26n0n26n0n26n0n0n0n0n0n50";
static_assert(C4.size() == 35);
inline constexpr std::string_view C5 = "n0n29n0n29n0n29n0n0n0n0n0n0n0n0n17";
static_assert(C5.size() == 34);
inline constexpr std::string_view C6 = "n41n17n41n17n41n17n41n17n41n17n0n0n0n17n50";
static_assert(C6.size() == 42);
inline constexpr std::string_view C7 = "n17n41n17n41n17n41n17n41n17n0n0n0n0n26n0";
static_assert(C7.size() == 40);
inline constexpr std::string_view C8 = "n26n0n26n0n26n0n26n0n0n0n0n0n0n16n50";
static_assert(C8.size() == 36);
inline constexpr std::string_view C9 = "n16n40n16n40n16n40n16n40n16n0n0n0n16n40n16";
static_assert(C9.size() == 42);
inline constexpr std::string_view C10 = "n40n16n40n16n40n16n40n16n0n0n0n16n50n16n40";
static_assert(C10.size() == 42);
inline constexpr std::string_view C11 = "n16n40n16n40n16n40n16n0n0n0n0n24n0n24n0";
static_assert(C11.size() == 39);
inline constexpr std::string_view C12 = "n24n0n24n0n24n0n0n0n0n50n0n24n0n24n0";
static_assert(C12.size() == 36);
inline constexpr std::string_view C13 = "n24n0n24n0n0n0n0n0n0n0n12n36n12n36n12";
static_assert(C13.size() == 37);
inline constexpr std::string_view C14 = "n36n12n36n12n36n12n0n0n0n12n50n12n36n12n36";
static_assert(C14.size() == 42);
inline constexpr std::string_view C15 = "n12n36n12n36n12n0n0n0n0n0n24n0n24n0n24";
static_assert(C15.size() == 38);
// C16 is the shortest string and ends each of phrase C's four repeats, so it is followed either by
// C1 again or, after the fourth repeat, by the coda's D1.
inline constexpr std::string_view C16 = "n0n24n0n24n0n0n0";
static_assert(C16.size() == 16);
// D1 belongs only to the coda. D2 ends both the coda and the level jingle, so an edit to D2
// changes the endings of both tunes.
inline constexpr std::string_view D1 = "n14n0n14n0n14n0n14n0n14n0n14n0n0n0";
static_assert(D1.size() == 34);
inline constexpr std::string_view D2 = "n0n14n0n14n0n14n0n14n0n14";
static_assert(D2.size() == 25);
// L1 is used only as the first string of LevelJingle.
inline constexpr std::string_view L1 = "l64mfmln14n0n14n0n14n0n14n0n14n0n14n0n0n0";
static_assert(L1.size() == 41);
// G1 to G11 appear only in GameOverTune and nowhere in the title tune.
inline constexpr std::string_view G1 = "MFMLT200l64n14n38n14n38n14n38n14n38n14n38n14n38n14n0";
static_assert(G1.size() == 52);
inline constexpr std::string_view G2 = "n0n14n38n14n38n14n38n14n0n0n17n36n17n36n17";
static_assert(G2.size() == 42);
inline constexpr std::string_view G3 = "n36n17n36n17n36n17n36n17n0n0n17n36n17n36n17";
static_assert(G3.size() == 43);
inline constexpr std::string_view G4 = "n36n17n0n0n19n35n19n35n19n35n19n35n19n35n19";
static_assert(G4.size() == 43);
inline constexpr std::string_view G5 = "n35n19n0n0n19n35n19n35n19n35n19n0n0n20n34";
static_assert(G5.size() == 41);
inline constexpr std::string_view G6 = "n20n34n20n34n20n34n20n34n20n34n20n0n0n20n34";
static_assert(G6.size() == 43);
inline constexpr std::string_view G7 = "n20n34n20n34n20n0n0n21n33n21n33n21n33n21n33";
static_assert(G7.size() == 43);
inline constexpr std::string_view G8 = "n21n33n21n33n21n0n0n19n35n19n35n19n35n19n0";
static_assert(G8.size() == 42);
inline constexpr std::string_view G9 = "n0n17n37n17n37n17n37n17n37n17n37n17n37n17n0";
static_assert(G9.size() == 43);
inline constexpr std::string_view G10 = "n0n14n38n14n38n14n38n14n38n14n38n14n38n14l6n0";
static_assert(G10.size() == 45);
// G11 is the last string of the game-over tune, and nothing is played after it.
inline constexpr std::string_view G11 = "l64n50n0n50n0n50n0n50";
static_assert(G11.size() == 21);

// Each array lists its strings in playing order. Its size must match the number of names given,
// because a larger size would leave trailing default entries that playTune would pass on as well.
inline constexpr std::array<std::string_view, 9> PhraseA{A1, A2, A3, A4, A5, A6, A7, A8, A9};
inline constexpr std::array<std::string_view, 15> PhraseB{B1, B2,  B3,  B4,  B5,  B6,  B7, B8,
                                                          B9, B10, B11, B12, B13, B14, B15};
inline constexpr std::array<std::string_view, 16> PhraseC{C1, C2,  C3,  C4,  C5,  C6,  C7,  C8,
                                                          C9, C10, C11, C12, C13, C14, C15, C16};
// The coda plays A2 between its own two strings, so it ends the title tune with a shape that no
// full phrase has.
inline constexpr std::array<std::string_view, 3> Coda{D1, A2, D2};

namespace detail {

// Phrase A twice, phrase B twice, phrase C four times, then the coda.
constexpr std::array<std::string_view, 115> titleTune() {
    // The array starts value-initialized so the constexpr function can fill it one slot at a time.
    // The appends below overwrite all 115 slots.
    std::array<std::string_view, 115> tune{};
    // This is the next free slot. After each append in turn it is 18 (9 x 2), 48 (plus 15 x 2),
    // 112 (plus 16 x 4) and 115 (plus 3).
    std::size_t at = 0;
    // The lambda captures tune and at by reference, so each call continues where the previous call
    // stopped. Taking a span lets arrays of any length be passed in.
    auto append = [&](std::span<const std::string_view> strings, int times) {
        for (int i = 0; i < times; ++i) {
            // An index past 114 is out of range during constant evaluation. If the repeats below
            // ever add up to more than 115, the compiler rejects TitleTune instead of building a
            // tune.
            for (std::string_view s : strings) tune[at++] = s;
        }
    };
    // These calls run in playing order, so reordering them reorders the tune. The lengths times
    // their repeats must still total 115, the size of the array.
    append(PhraseA, 2);
    append(PhraseB, 2);
    append(PhraseC, 4);
    append(Coda, 1);
    return tune;
}

}  // namespace detail

}  // namespace screens::tunes

namespace screens {

// The title tune, 115 strings. Position p (1..115) of the playing order is
// TitleTune[p - 1]: 1..18 phrase A twice, 19..48 phrase B twice, 49..112
// phrase C four times, 113..115 the coda D1, A2, D2.
inline constexpr std::array<std::string_view, 115> TitleTune = tunes::detail::titleTune();

// The jingle follows its own L1 with strings borrowed from the title tune. An edit to A2 or D2
// therefore changes this jingle along with the coda.
inline constexpr std::array<std::string_view, 3> LevelJingle{tunes::L1, tunes::A2, tunes::D2};

// These eleven strings are each played once, G1 first. The array is written out directly because
// nothing in it repeats.
inline constexpr std::array<std::string_view, 11> GameOverTune{
    tunes::G1, tunes::G2, tunes::G3, tunes::G4,  tunes::G5, tunes::G6,
    tunes::G7, tunes::G8, tunes::G9, tunes::G10, tunes::G11};

// Plays the strings of `tune` in order, one playMusic call each.
void playTune(std::span<const std::string_view> tune);

}  // namespace screens

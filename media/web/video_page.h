// What a video made on the page hands to the page's writer, which encodes
// it with the browser's encoders (video_page.js passes each call on to it).
#pragma once

extern "C" {
// A new picture at place `place` of the video's 60 a second: `width` x
// `height` pixels, row by row, each the bytes B, G, R and one unused. It
// lasts until the next one.
void oranger_video_picture(double place, const void* pixels, int width, int height);
// The next `count` samples of the sound, 48000 a second, mono.
void oranger_video_sound(const float* samples, int count);
// 1 while the encoders are too far behind for more pictures, else 0.
int oranger_video_backlogged();
}

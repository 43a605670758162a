// The program's side of a video made on the page (video_page.h): each call
// goes to the page's writer, Module.orangerVideo, which video.js sets before
// the program starts.
mergeInto(LibraryManager.library, {
  oranger_video_picture: function (place, pixels, width, height) {
    Module['orangerVideo'].picture(place, pixels, width, height);
  },
  oranger_video_sound: function (samples, count) {
    Module['orangerVideo'].sound(samples, count);
  },
  oranger_video_backlogged: function () {
    return Module['orangerVideo'].backlogged() ? 1 : 0;
  },
});

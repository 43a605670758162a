// Xlib's default handler ends the program on any protocol error; a test that
// looks at windows which may vanish at any moment needs it to go on instead.
#pragma once

void ignoreXErrors();

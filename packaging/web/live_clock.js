// A second's tick for a page that is live: a hidden tab's own timers may be
// held back to one a minute, a worker's messages are not, and the board
// ends a run it has heard nothing of for a minute.
'use strict';

setInterval(() => postMessage(null), 1000);

// Placeholder until the headless backend lands.
namespace media::headless {}

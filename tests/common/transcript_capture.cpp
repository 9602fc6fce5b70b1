// Linked into every test program: the tests read the command line back through
// cadhost::transcript(), so capture is on from the start.
#include "cadhost/console.h"

namespace {
const bool capture_on = (cadhost::set_transcript_capture(true), true);
}  // namespace

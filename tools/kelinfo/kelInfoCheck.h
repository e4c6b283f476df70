// kelinfo check: why the helper would refuse, one line per check, and what a running helper
// holds.
#pragma once

#include <string>

// Prints the helper's checks of productDir ("" = the compiled-in product folder) and its
// service, the helpers running now, and the verdict; quiet prints only what is not ok (and the
// running helpers when the verdict is a refusal); json prints all of it as one JSON object
// instead. 0 when the helper would serve the genuine client, 1 when it would refuse.
int kelfRunInfoCheck(const std::string& productDir, bool quiet, bool json);

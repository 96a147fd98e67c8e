#pragma once

namespace gridlift {

// Processors this process may run on (its CPU affinity), at least 1.
int usableProcessors();

} // namespace gridlift

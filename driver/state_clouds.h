// Persistent state of the cloud flight (part of Demo).
#pragma once

#include <cstdint>

struct CloudState {};

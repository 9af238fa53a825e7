#include "Qel.FMX.Platform.h"

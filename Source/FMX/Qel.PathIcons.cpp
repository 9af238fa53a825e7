#include "Qel.PathIcons.h"

#include "MI.Main.h"

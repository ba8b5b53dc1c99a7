#include "electivewindowfixture.h"

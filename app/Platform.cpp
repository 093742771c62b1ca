#include "app/Platform.h"

#include "subtitlerow.h"

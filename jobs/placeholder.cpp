#include "controlsnapshot.h"

#include "yeast/hefestamm.h"

// The one application object of the program.
#include "ui/rank_app.h"

CRankApp theApp;

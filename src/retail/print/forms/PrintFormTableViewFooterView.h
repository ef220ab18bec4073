#pragma once

#include "retail/print/forms/PrintFormTableViewHeaderFooterView.h"

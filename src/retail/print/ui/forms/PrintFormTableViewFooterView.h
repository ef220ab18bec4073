#pragma once

#include "retail/print/ui/forms/PrintFormTableViewHeaderFooterView.h"

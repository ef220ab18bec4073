#include "retail/shell/startup/UserStartupRTViewController.h"

UserStartupRTViewController::UserStartupRTViewController(QWidget* parent) : XLNViewController(parent) {}

UserStartupRTViewController::~UserStartupRTViewController() = default;

void UserStartupRTViewController::refreshCashierView() {}

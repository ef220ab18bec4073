#pragma once

class QPushButton;
class QString;

// A button that names a file or folder on two lines: its name, then where it lies. A path wider than the
// button loses its middle ("/home/…/Documents"), not its end, so that the folder it names can still be read;
// it is shortened again whenever the button's width changes.
namespace PathButtonText {

void show(QPushButton* button, const QString& name, const QString& path);

} // namespace PathButtonText

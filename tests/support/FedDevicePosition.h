#pragma once

// Gives the device a position as a receiver reports it: an NMEA log read by Qt Positioning's own reader,
// taken as DevicePosition's source. False when no position came within 5 s.
bool feedDevicePosition(double latitude, double longitude);

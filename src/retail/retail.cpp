// The retail module grows here, one folder per subsystem.

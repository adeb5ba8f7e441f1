# The program: front-end options, then the module's own entry.

# Filled in by the assets work.

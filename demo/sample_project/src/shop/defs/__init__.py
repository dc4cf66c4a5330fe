"""Assets, jobs, schedules, sensors and resources of the shop."""

; Calls the module with only its first argument: it takes the user folder and returns nil.
(print (vx:tarnex "./"))

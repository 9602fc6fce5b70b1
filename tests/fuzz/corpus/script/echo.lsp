; Calls the test module's functions with every kind of value and prints what comes back.
(setq folder "C:\\Survey\\" scale 50.0)
(print (test:echo 1 100000 2.5 "text" nil T '(1 "a" (2.0)) '(1.0 2.0) '(1.0 2.0 3.0) folder scale))
(print (test:ret "point"))
(print (test:ret "list"))
(print (test:count))
(princ "\ndone")

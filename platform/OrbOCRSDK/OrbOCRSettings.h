#pragma once

#include "OrbOCRSDKExport.h"

#include <QString>

// Settings of the recognition client. Defaults suit the installed program;
// setClientOption() flags and OrbOCRClient::setSettings() change them.
struct ORBOCRSDK_EXPORT OrbOCRSettings {
    // Client option flags (setClientOption); 0 keeps every default.
    enum ClientOption {
        NoLowConfidenceFill = 0x1, // do not mark cells the OCR was unsure of
    };

    QString recognizerProgram;      // empty: "gridlift-recognizer" in the program folder
    QString resultFolder;           // empty: the user's own folder in memory (or the temporary folder)
    bool highlightLowConfidence = true;
    double lowConfidence = 0.60;    // 0..1
    int threads = 0;                // OCR threads; 0 = one per core, at most 4
    int timeoutMs = 10 * 60 * 1000; // a page that takes longer is stopped
    // The recognition service (an https endpoint).
    QString serviceCaFile;               // certificates trusted beside the system's (PEM); empty: the system's only
    int serviceWaitMs = 10000;           // a state request waits this long on the service for the job's end
    int servicePollMs = 500;             // least time between two state requests
    int serviceRetries = 4;              // repeats of a request after a network fault
    int serviceRetryDelayMs = 500;       // pause before the first repeat, doubled for each further one
    int serviceRequestTimeoutMs = 30000; // one request
};
